/*
 * Builds the GET URL that carries a note to the maker's message service, with the configured pass,
 * the CP932 note and the program's name and version, each form-encoded.
 */
#include "services/maker/AuthorMessage.h"

#include "core/FormEncoding.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "core/Version.h"
#include "services/HttpGet.h"

namespace velmaru {

QByteArray authorMessageUrl(const QString& note) {
    const ServiceConfig& config = ServiceConfig::current();
    return serviceUrl(config.MakerWebHost,
                      "/cgi-bin/SoftMsg/message.cgi?Pass=" + formEncode(config.MakerMessagePass.toUtf8()) +
                          "&Main=" + formEncode(cp932::encode(note)) +
                          "&soft=" + formEncode(QByteArray("Velmaru ") + kProgramVersion));
}

} // namespace velmaru
