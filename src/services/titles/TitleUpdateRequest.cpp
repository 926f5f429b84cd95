#include "services/titles/TitleUpdateRequest.h"

#include "core/FormEncoding.h"
#include "core/TextCodec.h"
#include "net/SourceRequest.h"

namespace velmaru {
namespace {

QByteArray icecastRequest(const SessionFields& fields, const QString& title, HttpGetRequest& request) {
    const auto bytes = [&fields](const QString& text) {
        return fields.Utf8Mode ? text.toUtf8() : cp932::encode(text);
    };
    const QByteArray password = bytes(fields.DPassword);
    request.basicAuth = HttpGetRequest::Credentials{"source", password};
    // Icecast takes an escaped "/" too, but a plain one is what every server expects of a mount.
    const QByteArray mount = formEncode(bytes(fields.DMount)).replace("%2f", "/");
    return "/admin/metadata?pass=" + formEncode(password) + "&mount=" + mount +
           "&mode=updinfo&song=" + formEncode(bytes(title));
}

QByteArray shoutcastRequest(const SessionFields& fields, const QString& title) {
    // A SHOUTcast server wants spaces as "%20"; a "+" of the text itself is already "%2b".
    const auto encoded = [](const QString& text) {
        return formEncode(cp932::encode(text)).replace('+', "%20");
    };
    return "/admin.cgi?pass=" + encoded(fields.DPassword) + "&id=admin&mode=updinfo&song=" + encoded(title);
}

} // namespace

HttpGetRequest titleUpdateRequest(const SessionFields& fields, const QString& title) {
    HttpGetRequest request;
    // The server text as the source connection reads it (an IPv6 literal in brackets), at the
    // configured port even for SHOUTcast, whose sources alone go to the next one.
    const ConnectionTarget server = connectionTarget(fields.DServer, fields.DPort, ServerTypeIcecast);
    const QByteArray target = fields.DType == ServerTypeIcecast ? icecastRequest(fields, title, request)
                                                                : shoutcastRequest(fields, title);
    request.url = httpUrl(server.Host, server.Port, target);
    return request;
}

} // namespace velmaru
