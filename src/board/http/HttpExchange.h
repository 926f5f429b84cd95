#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace velmaru::board {

// Form bodies longer than this are not read: the board answers that the post is too large.
inline constexpr qsizetype kMaxFormBody = 51200;

// One request as the board sees it. The server keeps the raw parts (no percent decoding), so that the
// board alone decides what a path or a query means.
struct HttpRequest {
    QByteArray path;           // as sent, without the query, e.g. "/img/%2e%2e/x.png"
    QByteArray query;          // the raw text after "?", empty when there is none
    QByteArray body;           // the raw body; at most kMaxFormBody + 1 bytes are kept
    bool bodyTooLarge = false; // the body was longer than kMaxFormBody
    QByteArray cookieHeader;   // the raw "Cookie" header, empty when absent
    QString remoteAddress;     // dotted IPv4 (IPv4-mapped IPv6 given as IPv4) or IPv6 text
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QByteArray> setCookies; // whole "Set-Cookie" values, e.g. "From=%E5%90%8D; Path=/"
};

// Called on the server's worker threads, concurrently.
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

} // namespace velmaru::board
