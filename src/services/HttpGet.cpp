#include "services/HttpGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace velmaru {
namespace {

// How long one wait for the network may sleep before the loop looks again; cancelling wakes it
// earlier.
constexpr int kPollMs = 1000;

void initialiseOnce() {
    // curl_global_init is not thread-safe; the first worker to get here does it for all.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    QByteArray body;
    qsizetype maxBody = 0;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    const size_t bytes = size * count;
    if (transfer.body.size() + qsizetype(bytes) > transfer.maxBody) {
        transfer.tooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    transfer.body.append(data, qsizetype(bytes));
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
// The easy handle leaves the multi handle before either is cleaned up.
struct Attachment {
    CURLM* multi;
    CURL* easy;
    Attachment(CURLM* m, CURL* e) : multi(m), easy(e) { curl_multi_add_handle(multi, easy); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() { curl_multi_remove_handle(multi, easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Runs the transfer on a multi handle, whose wait a cancel can wake from another thread. Nothing when
// cancelled, otherwise the transfer's result.
std::optional<CURLcode> perform(CURL* easy, const CancelToken& cancel) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    const Attachment attachment(multi.get(), easy);
    const CancelToken::WakeGuard wake =
        cancel.onCancel([waiting = multi.get()] { curl_multi_wakeup(waiting); });
    for (;;) {
        if (cancel.cancelled())
            return std::nullopt;
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK)
            return CURLE_FAILED_INIT;
        if (running == 0)
            break;
        // The transfer's own time-outs bound the loop; a cancel wakes the wait.
        if (curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK)
            return CURLE_FAILED_INIT;
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            return message->data.result;
    }
    return CURLE_FAILED_INIT;
}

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
    transfer.maxBody = request.maxBody;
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
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    if (request.acceptCompressed)
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (request.basicAuth) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.basicAuth->user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.basicAuth->password.constData());
    }

    const std::optional<CURLcode> result = perform(handle, request.cancel);
    if (!result) {
        reply.error = QStringLiteral("cancelled");
        return reply;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    if (transfer.tooLarge) {
        reply.error = QStringLiteral("the reply is larger than %1 bytes").arg(request.maxBody);
        return reply;
    }
    if (*result != CURLE_OK) {
        reply.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(*result));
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
