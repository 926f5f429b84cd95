#include "services/HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace velmaru {
namespace {

constexpr qsizetype kMaxBody = 16 * 1024 * 1024;

void initialiseOnce() {
    // curl_global_init is not thread-safe; the first worker to get here does it for all.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    QByteArray body;
    const std::atomic<bool>* cancel = nullptr;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const size_t bytes = size * count;
    if (transfer.body.size() + qsizetype(bytes) > kMaxBody)
        return 0; // curl ends the transfer with a write error
    transfer.body.append(data, qsizetype(bytes));
    return bytes;
}

int checkCancel(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(userData);
    return transfer.cancel && transfer.cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpGetReply httpGet(const HttpGetRequest& request) {
    initialiseOnce();
    HttpGetReply reply;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        reply.error = QStringLiteral("no HTTP client could be made");
        return reply;
    }
    CURL* handle = easy.get();
    Transfer transfer;
    transfer.cancel = request.cancel;
    const std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Accept: text/html, */*"));
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Web addresses only: a typed address must not make the client read local files or speak
    // other protocols.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");      // no proxy, whatever the environment says
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, ""); // cookies of this request's redirects
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);   // workers must not get SIGALRM
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    if (request.acceptCompressed)
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (request.basicAuth) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.basicAuth->user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.basicAuth->password.constData());
    }

    const CURLcode result = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    if (result != CURLE_OK) {
        reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        return reply;
    }
    reply.body = std::move(transfer.body);
    reply.ok = reply.status >= 200 && reply.status < 300;
    if (!reply.ok)
        reply.error = QStringLiteral("HTTP status %1").arg(reply.status);
    return reply;
}

QByteArray httpUrl(const QString& host, int port, const QByteArray& target) {
    const QByteArray hostBytes = host.toUtf8();
    const bool ipv6Literal = hostBytes.contains(':') && !hostBytes.startsWith('[');
    return "http://" + (ipv6Literal ? '[' + hostBytes + ']' : hostBytes) + ':' + QByteArray::number(port) +
           target;
}

QByteArray serviceUrl(const QString& hostAndPort, const QByteArray& target) {
    return "http://" + hostAndPort.toUtf8() + target;
}

} // namespace velmaru
