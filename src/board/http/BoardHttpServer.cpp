#include "board/http/BoardHttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velmaru::board {
namespace {

// One request while it arrives, from its request line to its reply.
struct PendingRequest {
    HttpRequest request;
    bool headersRead = false;
};

// Dotted IPv4 (also for an IPv4-mapped IPv6 address) or IPv6 text.
QString addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address != nullptr && address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address != nullptr && address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

// Keeps at most kMaxFormBody + 1 bytes: enough to tell that the body is too long.
void keepBodyPart(HttpRequest& request, const char* data, std::size_t size) {
    const std::size_t room = static_cast<std::size_t>(kMaxFormBody + 1 - request.body.size());
    request.body.append(data, static_cast<qsizetype>(std::min(room, size)));
    request.bodyTooLarge = request.body.size() > kMaxFormBody;
}

unsigned connectionLimitWithin(unsigned wanted) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return wanted;
    return static_cast<unsigned>(std::clamp<rlim_t>(files.rlim_cur / 2, 1, wanted));
}

MHD_Result sendReply(MHD_Connection* connection, const HttpReply& reply) {
    const std::unique_ptr<MHD_Response, decltype(&MHD_destroy_response)> response(
        MHD_create_response_from_buffer(static_cast<std::size_t>(reply.body.size()),
                                        const_cast<char*>(reply.body.constData()), MHD_RESPMEM_MUST_COPY),
        &MHD_destroy_response);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response.get(), MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
    for (const QByteArray& cookie : reply.setCookies)
        MHD_add_response_header(response.get(), MHD_HTTP_HEADER_SET_COOKIE, cookie.constData());
    return MHD_queue_response(connection, static_cast<unsigned>(reply.status), response.get());
}

} // namespace

struct BoardHttpServer::Callbacks {
    // The URI as sent, before the library splits and decodes it: the request is made here, owned by
    // the library until endRequest.
    static void* beginRequest(void* /*server*/, const char* uri, MHD_Connection* connection) {
        auto pending = std::make_unique<PendingRequest>();
        HttpRequest& request = pending->request;
        const char* query = std::strchr(uri, '?');
        request.path = query == nullptr ? QByteArray(uri) : QByteArray(uri, query - uri);
        if (query != nullptr)
            request.query = QByteArray(query + 1);
        if (const MHD_ConnectionInfo* peer =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            request.remoteAddress = addressText(peer->client_addr);
        return pending.release();
    }

    // Called once the headers are in, once for each part of the body, and once at its end.
    static MHD_Result handle(void* server, MHD_Connection* connection, const char* /*url*/,
                             const char* /*method*/, const char* /*version*/, const char* uploadData,
                             std::size_t* uploadDataSize, void** context) {
        auto* pending = static_cast<PendingRequest*>(*context);
        if (pending == nullptr)
            return MHD_NO;
        HttpRequest& request = pending->request;
        if (!pending->headersRead) {
            pending->headersRead = true;
            if (const char* cookie =
                    MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_COOKIE))
                request.cookieHeader = cookie;
            return MHD_YES;
        }
        if (*uploadDataSize != 0) {
            keepBodyPart(request, uploadData, *uploadDataSize);
            *uploadDataSize = 0;
            return MHD_YES;
        }
        return sendReply(connection, static_cast<const BoardHttpServer*>(server)->answer(request));
    }

    static void endRequest(void* /*cls*/, MHD_Connection* /*connection*/, void** context,
                           MHD_RequestTerminationCode /*why*/) {
        const std::unique_ptr<PendingRequest> finished(static_cast<PendingRequest*>(*context));
        *context = nullptr;
    }

    static void log(void* server, const char* format, va_list arguments) {
        auto* self = static_cast<BoardHttpServer*>(server);
        const std::lock_guard lock(self->startMutex_);
        if (!self->starting_)
            return;
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        if (!self->startError_.isEmpty())
            self->startError_ += QStringLiteral("; ");
        self->startError_ += QString::fromLocal8Bit(text).trimmed();
    }
};

BoardHttpServer::~BoardHttpServer() {
    stop();
}

bool BoardHttpServer::start(quint16 port, HttpHandler handler, const HttpServerLimits& limits) {
    stop();
    handler_ = std::move(handler);
    const auto beginAttempt = [this] {
        const std::lock_guard lock(startMutex_);
        starting_ = true;
        startError_.clear();
    };
    beginAttempt();
    daemon_ = startDaemon(port, MHD_USE_DUAL_STACK, limits);
    if (daemon_ == nullptr) {
        beginAttempt();
        daemon_ = startDaemon(port, 0, limits);
    }
    const std::lock_guard lock(startMutex_);
    starting_ = false;
    if (daemon_ != nullptr)
        startError_.clear();
    else if (startError_.isEmpty())
        startError_ = QStringLiteral("cannot listen on port %1").arg(port);
    return daemon_ != nullptr;
}

MHD_Daemon* BoardHttpServer::startDaemon(quint16 port, unsigned family, const HttpServerLimits& limits) {
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG | family;
    // One option and its values a line; the logger comes first, so that it hears about the others too.
    // clang-format off
    return MHD_start_daemon(flags, port, nullptr, nullptr, &Callbacks::handle, this,
        MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::log, this,
        MHD_OPTION_THREAD_POOL_SIZE, limits.threads,
        MHD_OPTION_CONNECTION_LIMIT, connectionLimitWithin(limits.connections),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemory,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits.idleTimeout.count()),
        MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::beginRequest, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::endRequest, nullptr,
        MHD_OPTION_END);
    // clang-format on
}

void BoardHttpServer::stop() {
    if (daemon_ != nullptr)
        MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

quint16 BoardHttpServer::port() const {
    const MHD_DaemonInfo* info =
        daemon_ == nullptr ? nullptr : MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info == nullptr ? 0 : info->port;
}

QString BoardHttpServer::startError() const {
    const std::lock_guard lock(startMutex_);
    return startError_;
}

HttpReply BoardHttpServer::answer(const HttpRequest& request) const {
    // An exception must not cross the C library.
    try {
        return handler_(request);
    } catch (...) {
        return HttpReply{500, "text/plain; charset=utf-8", "Internal Server Error", {}};
    }
}

} // namespace velmaru::board
