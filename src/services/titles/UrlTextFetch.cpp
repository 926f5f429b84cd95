/*
 * Runs a blocking GET with the caller's cancel token and turns a successful body into text; a
 * failed or cancelled request gives nothing.
 */
#include "services/titles/UrlTextFetch.h"

#include "core/ListFiles.h"
#include "core/TextCodec.h"
#include "services/HttpGet.h"

#include <QStringConverter>

namespace velmaru {
namespace {

QString urlBodyText(const QByteArray& body) {
    // Without a byte-order mark, a body that isMultiByteUtf8 accepts is read as UTF-8; everything
    // else goes to decodeMarkedText.
    if (!QStringConverter::encodingForData(body) && cp932::isMultiByteUtf8(body))
        return QString::fromUtf8(body);
    return decodeMarkedText(body);
}

} // namespace

std::optional<QString> fetchUrlText(const QByteArray& url, const CancelToken& cancel) {
    HttpGetRequest request;
    request.url = url;
    request.cancel = cancel;
    const HttpGetReply reply = httpGet(request);
    if (!reply.ok)
        return std::nullopt;
    return urlBodyText(reply.body);
}

} // namespace velmaru
