/*
 * Runs one HTTP GET per start on the KThdComp2 worker and reports the body as text through ended
 * on the main thread; the worker hands its result to the terminate handler through a value that
 * both handlers share.
 */
#include "services/UrlTextFetch.h"

#include "core/ListFiles.h"
#include "core/TextCodec.h"
#include "services/HttpGet.h"

#include <QStringConverter>

#include <memory>

namespace velmaru {

UrlTextFetch::UrlTextFetch(QObject* parent) : QObject(parent) {}

void UrlTextFetch::start(const QByteArray& url) {
    if (KThdComp2.Running())
        return;
    // Written by the worker, read on this thread once it has ended.
    const auto fetched = std::make_shared<std::optional<QString>>();
    // Each start makes a new holder, so a failed fetch reports nothing rather than an earlier
    // fetch's text.
    KThdComp2.setOnExecute([fetched, url](TKThdComp& worker) {
        HttpGetRequest request;
        request.url = url;
        request.cancel = worker.cancelToken();
        const HttpGetReply reply = httpGet(request);
        if (reply.ok)
            *fetched = bodyText(reply.body);
    });
    KThdComp2.setOnTerminate([this, fetched](TKThdComp&) { Q_EMIT ended(*fetched); });
    KThdComp2.Start();
}

QString UrlTextFetch::bodyText(const QByteArray& body) {
    if (!QStringConverter::encodingForData(body) && cp932::isMultiByteUtf8(body))
        return QString::fromUtf8(body);
    return decodeMarkedText(body);
}

} // namespace velmaru
