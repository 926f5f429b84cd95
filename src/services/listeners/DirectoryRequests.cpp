/*
 * Builds the URLs of the directory's statistics list, its server list and a SHOUTcast server's
 * status page, and fetches the server list. The body of that list is decoded as CP932 text before
 * it is parsed.
 */
#include "services/listeners/DirectoryRequests.h"

#include "core/FormEncoding.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "net/SourceRequest.h"
#include "services/HttpGet.h"

namespace velmaru {

QByteArray statisticsListUrl() {
    return serviceUrl(ServiceConfig::current().DirectoryStatisticsHost, "/stats/list.v2.zdat");
}

QByteArray serverListUrl() {
    return serviceUrl(ServiceConfig::current().DirectoryStatisticsHost, "/stats/server.dat");
}

QByteArray shoutcastStatusUrl(const SessionFields& fields) {
    // The password is first encoded in the session's text mode, then form-encoded into the query.
    const QByteArray password = encodeRequestText(fields.DPassword, fields.Utf8Mode);
    // The status page is on the configured port itself, not the source port after it.
    const ConnectionTarget target = connectionTarget(fields.DServer, fields.DPort, ServerTypeIcecast);
    return httpUrl(target.Host, target.Port, "/admin.cgi?pass=" + formEncode(password) + "&mode=viewxml");
}

QList<TJamObject> fetchServerList(const QByteArray& url, const CancelToken& cancel) {
    HttpGetRequest request;
    request.url = url;
    request.cancel = cancel;
    const HttpGetReply reply = httpGet(request);
    if (!reply.ok)
        return {};
    return parseServerList(cp932::decode(reply.body), cancel);
}

} // namespace velmaru
