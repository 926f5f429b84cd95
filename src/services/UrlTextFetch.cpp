#include "services/UrlTextFetch.h"

#include "core/ListFiles.h"
#include "core/TextCodec.h"
#include "services/HttpGet.h"

#include <QStringConverter>

namespace velmaru {

UrlTextFetch::UrlTextFetch(QObject* parent) : QObject(parent) {
    KThdComp2.setOnExecute([this](TKThdComp&) {
        HttpGetRequest request;
        request.url = FUrl;
        request.cancel = &FCancel;
        const HttpGetReply reply = httpGet(request);
        FFetched = reply.ok ? std::optional<QString>(bodyText(reply.body)) : std::nullopt;
    });
    KThdComp2.setOnTerminate([this](TKThdComp&) { Q_EMIT ended(FFetched); });
}

UrlTextFetch::~UrlTextFetch() {
    FCancel = true;
}

void UrlTextFetch::start(const QByteArray& url) {
    if (KThdComp2.Running())
        return;
    FUrl = url;
    KThdComp2.Start();
}

QString UrlTextFetch::bodyText(const QByteArray& body) {
    if (!QStringConverter::encodingForData(body) && cp932::isMultiByteUtf8(body))
        return QString::fromUtf8(body);
    return decodeMarkedText(body);
}

} // namespace velmaru
