#pragma once

#include "core/StreamDescription.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmaru {

// The server kinds of the general page, as stored under "Type".
enum ServerType : int {
    ServerTypeIcecast = 0, // Icecast 2, which the directory service's servers are
    ServerTypeShoutcast = 1,
};

// The broadcast's values that feed the source request, copied from the pages when a broadcast starts.
struct SessionFields {
    QString DTitle;
    QString DGenre;
    QString DExplain;
    QString DURL;
    QString DMount; // begins with "/"
    QString DDJ;
    QString DICQ;
    QString DAIM;
    QString DIRC;
    QString DServer;
    int DPort = 0;
    QString DPassword;
    int DType = ServerTypeIcecast;
    bool Utf8Mode = false; // the "Charset" item is "utf-8"
    bool PublicServer = false;
};

struct ConnectionTarget {
    QString Host;
    quint16 Port = 0;
    bool Ipv6 = false;

    bool operator==(const ConnectionTarget&) const = default;
};

// Everything a source connection needs: where to connect, the bytes to send first, for Icecast
// only the size above which collected stream writes are sent together, and the kind of server,
// whose answer accepts the source.
struct SourceRequest {
    ConnectionTarget Target;
    QByteArray Bytes;
    std::optional<qsizetype> WriteBufferThreshold;
    int Type = ServerTypeIcecast;
};

// An IPv6 literal in square brackets anywhere in the server text selects IPv6 and the text inside
// the first brackets; otherwise the whole text is the host, even with ":port" in it. SHOUTcast
// sources are received on the port after the configured one. The port wraps to 16 bits.
ConnectionTarget connectionTarget(const QString& serverText, int port, int serverType);

// A text the broadcast sends to its server (the source request, the administration pages' values):
// UTF-8 in UTF-8 mode, CP932 otherwise.
QByteArray encodeRequestText(const QString& text, bool utf8Mode);

// The request texts are encoded as UTF-8 in UTF-8 mode and as CP932 otherwise; that covers the
// password inside the Authorization header and, for SHOUTcast, the password line as well.
QByteArray icecastRequestBytes(const SessionFields& session, const StreamDescription& stream);
QByteArray shoutcastRequestBytes(const SessionFields& session, const StreamDescription& stream);

// floor(kbps × 1024 / 200) bytes, about 40 ms of stream; 96 kbps when the text is not a number.
qsizetype writeBufferThreshold(const QString& bitRateText);

SourceRequest buildSourceRequest(const SessionFields& session, const StreamDescription& stream);

} // namespace velmaru
