#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace velmaru {

// One HTTP GET of the companions (title updates, listener polls, lists, version file). Each call
// has a client of its own, so an authorisation never carries over to another request and two
// workers never share one.
struct HttpGetRequest {
    struct Credentials {
        QByteArray user;
        QByteArray password;
    };

    QByteArray url; // complete and already encoded
    // Sent with the request itself, not only after a challenge.
    std::optional<Credentials> basicAuth;
    // Offers gzip and deflate and inflates what comes back so.
    bool acceptCompressed = false;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    // A body larger than this fails the request: what a peer sends never grows without bound.
    qsizetype maxBody = 16 * 1024 * 1024;
    // Cancelled by another thread to give up at once (its owner goes away).
    CancelToken cancel;
};

struct HttpGetReply {
    bool ok = false; // a whole reply with a 2xx status arrived
    long status = 0; // 0 when no reply arrived
    QByteArray body;
    QString error; // why it failed, for logs and tests
};

// Blocks until the reply is complete, the request failed or was cancelled; call it on a worker.
// A cancelled request returns at once, whatever the network does.
HttpGetReply httpGet(const HttpGetRequest& request);

// "http://host:port" + target; an IPv6 literal gets its brackets.
QByteArray httpUrl(const QString& host, int port, const QByteArray& target);
// "http://" + a host of the service configuration (which may name a port: "host:8080") + target.
QByteArray serviceUrl(const QString& hostAndPort, const QByteArray& target);

} // namespace velmaru
