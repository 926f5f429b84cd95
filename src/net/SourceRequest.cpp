/*
 * Builds the first bytes a broadcast sends to its streaming server, and works out where to send
 * them. buildSourceRequest picks the protocol by server type. SHOUTcast gets a bare password line
 * followed by icy- headers. Every other type gets an Icecast SOURCE request with Basic
 * authorization, ice- headers and a write-buffer threshold derived from the bitrate. Each request
 * text is assembled as a QString and encoded once at the end, in UTF-8 or CP932 by the session's
 * mode, so header values and the password share one encoding.
 */
#include "net/SourceRequest.h"

#include "core/FormEncoding.h"
#include "core/TextCodec.h"
#include "core/Version.h"

#include "net/PcrePattern.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

// Sent as the User-Agent of every Icecast request; built once during static initialization.
const QString kUserAgent =
    QStringLiteral("VelMaru/") + QLatin1String(kProgramVersion) + QStringLiteral(" x64");
// Used by writeBufferThreshold when the bitrate text does not parse as an integer.
constexpr int kDefaultKbps = 96;

// The address inside the first bracketed IPv6 literal of the text, if there is one.
std::optional<QString> bracketedIpv6(const QString& text) {
    // Compiled once. The group accepts only hex digits and colons, so "[fe80::1%eth0]" does not
    // match and the whole text becomes the host.
    static const PcrePattern pattern(R"(\[([0-9A-Fa-f:]+)\])");
    const QByteArray subject = text.toUtf8();
    // The search runs over the UTF-8 bytes, so the group offsets index subject, not the QString.
    const std::optional<PcrePattern::Match> match = pattern.find(subject, 0, 1);
    if (!match)
        return std::nullopt;
    // Latin-1 decoding is exact here because the captured bytes can only be ASCII hex digits and
    // colons.
    return QString::fromLatin1(subject.mid(match->groupStart, match->groupLength));
}

// One header line: the value follows one blank even when it is empty.
QString headerLine(const QString& name, const QString& value) {
    // For example, headerLine("ice-genre", "") gives "ice-genre: \r\n".
    return name + u": "_s + value + u"\r\n"_s;
}

} // namespace

QByteArray encodeRequestText(const QString& text, bool utf8Mode) {
    return utf8Mode ? text.toUtf8() : cp932::encode(text);
}

// Example: "[::1]:8000" with port 8000 and the SHOUTcast type gives Host "::1", Ipv6 true and Port
// 8001.
ConnectionTarget connectionTarget(const QString& serverText, int port, int serverType) {
    ConnectionTarget target;
    const std::optional<QString> ipv6 = bracketedIpv6(serverText);
    target.Ipv6 = ipv6.has_value();
    target.Host = ipv6.value_or(serverText);
    const unsigned shift = serverType == ServerTypeShoutcast ? 1U : 0U;
    // The sum is taken in unsigned and cut to 16 bits, so 65535 + 1 becomes 0 rather than being
    // rejected.
    target.Port = static_cast<quint16>(static_cast<unsigned>(port) + shift);
    return target;
}

QByteArray icecastRequestBytes(const SessionFields& session, const StreamDescription& stream) {
    // The DJ name is encoded in the session charset before form encoding, so the escaped bytes
    // match the charset label placed in front of them.
    const QByteArray djBytes = encodeRequestText(session.DDJ, session.Utf8Mode);
    const QString tonraInfo = (session.Utf8Mode ? u"charset=utf8"_s : u"charset=sjis"_s) + u";dj="_s +
                              QString::fromLatin1(formEncode(djBytes));
    // The user name "source" is joined to the password and encoded in the session charset before
    // base64.
    const QByteArray credentials = encodeRequestText(u"source:"_s + session.DPassword, session.Utf8Mode);

    QString text = u"SOURCE "_s + session.DMount + u" ICE/1.0\r\n"_s;
    text += headerLine(u"Content-Type"_s, stream.ContentType);
    text += headerLine(u"User-Agent"_s, kUserAgent);
    text += headerLine(u"Authorization"_s, u"Basic "_s + QString::fromLatin1(base64Encode(credentials)));
    text += headerLine(u"ice-name"_s, session.DTitle);
    text += headerLine(u"ice-genre"_s, session.DGenre);
    text += headerLine(u"ice-description"_s, session.DExplain);
    text += headerLine(u"ice-url"_s, session.DURL);
    text += headerLine(u"ice-bitrate"_s, stream.BitRate);
    // Always "0" here; PublicServer is read only by the SHOUTcast request.
    text += headerLine(u"ice-public"_s, u"0"_s);
    // The same bitrate text also fills ice-bitrate above.
    text += headerLine(u"ice-audio-info"_s, u"ice-samplerate="_s + stream.SampleRate + u";ice-bitrate="_s +
                                                stream.BitRate + u";ice-channels="_s + stream.Channels);
    text += headerLine(u"x-tonra-info"_s, tonraInfo);
    text += headerLine(u"Connection"_s, u"close"_s);
    // The empty line ends the header block.
    text += u"\r\n"_s;
    return encodeRequestText(text, session.Utf8Mode);
}

QByteArray shoutcastRequestBytes(const SessionFields& session, const StreamDescription& stream) {
    // SHOUTcast takes the password alone on the first line, unencoded by base64.
    QString text = session.DPassword + u"\r\n"_s;
    text += headerLine(u"content-type"_s, stream.ContentType);
    text += headerLine(u"icy-name"_s, session.DTitle);
    text += headerLine(u"icy-url"_s, session.DURL);
    text += headerLine(u"icy-genre"_s, session.DGenre);
    text += headerLine(u"icy-pub"_s, session.PublicServer ? u"1"_s : u"0"_s);
    text += headerLine(u"icy-irc"_s, session.DIRC);
    text += headerLine(u"icy-icq"_s, session.DICQ);
    text += headerLine(u"icy-aim"_s, session.DAIM);
    text += headerLine(u"icy-br"_s, stream.BitRate);
    // Together with the last header's own CRLF, this leaves two empty lines after the headers.
    text += u"\r\n\r\n"_s;
    return encodeRequestText(text, session.Utf8Mode);
}

qsizetype writeBufferThreshold(const QString& bitRateText) {
    bool isNumber = false;
    const int parsed = bitRateText.toInt(&isNumber);
    const int kbps = isNumber ? parsed : kDefaultKbps;
    // Example: "128" gives floor(655.36) = 655 bytes. "128.5" or an empty text fails to parse and
    // gives floor(491.52) = 491.
    return static_cast<qsizetype>(std::floor(kbps * 1024.0 / 200.0));
}

SourceRequest buildSourceRequest(const SessionFields& session, const StreamDescription& stream) {
    SourceRequest request;
    // The target is computed from the raw type, so its port shift matches the branch below.
    request.Target = connectionTarget(session.DServer, session.DPort, session.DType);
    request.Type = session.DType;
    // Only type 1 takes this branch; any other DType value builds an Icecast request. The
    // SHOUTcast request leaves WriteBufferThreshold empty.
    if (session.DType == ServerTypeShoutcast) {
        request.Bytes = shoutcastRequestBytes(session, stream);
    } else {
        request.Bytes = icecastRequestBytes(session, stream);
        request.WriteBufferThreshold = writeBufferThreshold(stream.BitRate);
    }
    return request;
}

} // namespace velmaru
