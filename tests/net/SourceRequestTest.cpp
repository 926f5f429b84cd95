#include "net/SourceRequest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

// Japanese title, genre, description, DJ and password, so that both text encodings show.
SessionFields japaneseSession(int serverType, bool utf8Mode) {
    SessionFields session;
    session.DTitle = u"夜のラジオ"_s;
    session.DGenre = u"音楽"_s;
    session.DExplain = u"雑談です"_s;
    session.DURL = u"http://example.com/"_s;
    session.DMount = u"/maru"_s;
    session.DDJ = u"まるお DJ"_s;
    session.DICQ = u"123"_s;
    session.DAIM = u"aim"_s;
    session.DIRC = u"#irc"_s;
    session.DServer = u"127.0.0.1"_s;
    session.DPort = 8000;
    session.DPassword = u"ぱす"_s;
    session.DType = serverType;
    session.Utf8Mode = utf8Mode;
    session.PublicServer = true;
    return session;
}

const StreamDescription kMp3Stream{u"audio/mpeg"_s, u"44100"_s, u"128"_s, u"2"_s};

struct RequestCase {
    const char* name;
    int serverType;
    bool utf8Mode;
    QByteArray expected;
};

// Written out byte for byte; the Japanese texts are CP932 or UTF-8 escapes.
const RequestCase kRequestCases[] = {
    {"Icecast in CP932", ServerTypeIcecast, false,
     "SOURCE /maru ICE/1.0\r\n"
     "Content-Type: audio/mpeg\r\n"
     "User-Agent: VelMaru/1.31 x64\r\n"
     "Authorization: Basic c291cmNlOoLPgrc=\r\n"
     "ice-name: \x96\xe9\x82\xcc\x83\x89\x83\x57\x83\x49\r\n"
     "ice-genre: \x89\xb9\x8a\x79\r\n"
     "ice-description: \x8e\x47\x92\x6b\x82\xc5\x82\xb7\r\n"
     "ice-url: http://example.com/\r\n"
     "ice-bitrate: 128\r\n"
     "ice-public: 0\r\n"
     "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"
     "x-tonra-info: charset=sjis;dj=%82%dc%82%e9%82%a8+DJ\r\n"
     "Connection: close\r\n"
     "\r\n"},
    {"Icecast in UTF-8", ServerTypeIcecast, true,
     "SOURCE /maru ICE/1.0\r\n"
     "Content-Type: audio/mpeg\r\n"
     "User-Agent: VelMaru/1.31 x64\r\n"
     "Authorization: Basic c291cmNlOuOBseOBmQ==\r\n"
     "ice-name: \xe5\xa4\x9c\xe3\x81\xae\xe3\x83\xa9\xe3\x82\xb8\xe3\x82\xaa\r\n"
     "ice-genre: \xe9\x9f\xb3\xe6\xa5\xbd\r\n"
     "ice-description: \xe9\x9b\x91\xe8\xab\x87\xe3\x81\xa7\xe3\x81\x99\r\n"
     "ice-url: http://example.com/\r\n"
     "ice-bitrate: 128\r\n"
     "ice-public: 0\r\n"
     "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"
     "x-tonra-info: charset=utf8;dj=%e3%81%be%e3%82%8b%e3%81%8a+DJ\r\n"
     "Connection: close\r\n"
     "\r\n"},
    {"SHOUTcast in CP932", ServerTypeShoutcast, false,
     "\x82\xcf\x82\xb7\r\n"
     "content-type: audio/mpeg\r\n"
     "icy-name: \x96\xe9\x82\xcc\x83\x89\x83\x57\x83\x49\r\n"
     "icy-url: http://example.com/\r\n"
     "icy-genre: \x89\xb9\x8a\x79\r\n"
     "icy-pub: 1\r\n"
     "icy-irc: #irc\r\n"
     "icy-icq: 123\r\n"
     "icy-aim: aim\r\n"
     "icy-br: 128\r\n"
     "\r\n"
     "\r\n"},
    {"SHOUTcast in UTF-8", ServerTypeShoutcast, true,
     "\xe3\x81\xb1\xe3\x81\x99\r\n"
     "content-type: audio/mpeg\r\n"
     "icy-name: \xe5\xa4\x9c\xe3\x81\xae\xe3\x83\xa9\xe3\x82\xb8\xe3\x82\xaa\r\n"
     "icy-url: http://example.com/\r\n"
     "icy-genre: \xe9\x9f\xb3\xe6\xa5\xbd\r\n"
     "icy-pub: 1\r\n"
     "icy-irc: #irc\r\n"
     "icy-icq: 123\r\n"
     "icy-aim: aim\r\n"
     "icy-br: 128\r\n"
     "\r\n"
     "\r\n"},
};

TEST(SourceRequest, BuildsTheExactRequestBytesOfBothServerKindsInBothEncodings) {
    for (const RequestCase& entry : kRequestCases) {
        SCOPED_TRACE(entry.name);
        const SourceRequest request =
            buildSourceRequest(japaneseSession(entry.serverType, entry.utf8Mode), kMp3Stream);
        EXPECT_EQ(request.Bytes, entry.expected);
    }
}

TEST(SourceRequest, EmptyFieldsStillSendTheirHeaderWithOneBlank) {
    SessionFields session;
    session.DMount = u"/m"_s;
    const QByteArray icecast = icecastRequestBytes(session, kMp3Stream);
    for (const char* line : {"\r\nice-name: \r\n", "\r\nice-genre: \r\n", "\r\nice-description: \r\n",
                             "\r\nice-url: \r\n", "\r\nx-tonra-info: charset=sjis;dj=\r\n"})
        EXPECT_TRUE(icecast.contains(line)) << line;

    const QByteArray shoutcast = shoutcastRequestBytes(session, kMp3Stream);
    EXPECT_TRUE(shoutcast.startsWith("\r\ncontent-type: audio/mpeg\r\nicy-name: \r\n"));
    EXPECT_TRUE(shoutcast.contains("\r\nicy-pub: 0\r\n"));
}

TEST(SourceRequest, IcecastIsNeverAnnouncedAsPublic) {
    SessionFields session = japaneseSession(ServerTypeIcecast, false);
    for (const bool publicServer : {false, true}) {
        session.PublicServer = publicServer;
        EXPECT_TRUE(icecastRequestBytes(session, kMp3Stream).contains("\r\nice-public: 0\r\n"));
    }
}

TEST(SourceRequest, TextsCp932CannotHoldBecomeQuestionMarks) {
    SessionFields session = japaneseSession(ServerTypeIcecast, false);
    session.DTitle = u"Café ☃"_s;
    EXPECT_TRUE(icecastRequestBytes(session, kMp3Stream).contains("\r\nice-name: Caf? ?\r\n"));
}

struct TargetCase {
    QString serverText;
    int port;
    int serverType;
    ConnectionTarget expected;
};

TEST(SourceRequest, ConnectionTargetFollowsTheServerTextPortAndKind) {
    const TargetCase cases[] = {
        {u"127.0.0.1"_s, 8000, ServerTypeIcecast, {u"127.0.0.1"_s, 8000, false}},
        {u"radio.example"_s, 8000, ServerTypeShoutcast, {u"radio.example"_s, 8001, false}},
        {u"[::1]"_s, 8000, ServerTypeIcecast, {u"::1"_s, 8000, true}},
        {u"[2001:DB8::1]:9000"_s, 8000, ServerTypeIcecast, {u"2001:DB8::1"_s, 8000, true}},
        {u"http://[fe80::2]/[::3]"_s, 8000, ServerTypeShoutcast, {u"fe80::2"_s, 8001, true}},
        // Only the port box gives the port; ":9000" stays part of the host name.
        {u"radio.example:9000"_s, 8000, ServerTypeIcecast, {u"radio.example:9000"_s, 8000, false}},
        {u"[]"_s, 8000, ServerTypeIcecast, {u"[]"_s, 8000, false}},
        {u"[::g]"_s, 8000, ServerTypeIcecast, {u"[::g]"_s, 8000, false}},
        {u"host"_s, 65535, ServerTypeShoutcast, {u"host"_s, 0, false}},
        {u"host"_s, 70000, ServerTypeIcecast, {u"host"_s, 4464, false}},
    };
    for (const TargetCase& entry : cases) {
        SCOPED_TRACE(entry.serverText.toStdString() + " port " + std::to_string(entry.port));
        EXPECT_EQ(connectionTarget(entry.serverText, entry.port, entry.serverType), entry.expected);
    }
}

TEST(SourceRequest, WriteBufferThresholdIsAboutFortyMillisecondsOfStream) {
    const std::pair<QString, qsizetype> cases[] = {
        {u"128"_s, 655}, {u"320"_s, 1638}, {u"64"_s, 327},  {u"96"_s, 491},
        {u"abc"_s, 491}, {u""_s, 491},     {u"12k"_s, 491}, {u"0"_s, 0},
    };
    for (const auto& [bitRate, expected] : cases)
        EXPECT_EQ(writeBufferThreshold(bitRate), expected) << bitRate.toStdString();
}

TEST(SourceRequest, OnlyIcecastCollectsWritesAndOnlySHOUTcastMovesThePort) {
    const SourceRequest icecast = buildSourceRequest(japaneseSession(ServerTypeIcecast, false), kMp3Stream);
    EXPECT_EQ(icecast.WriteBufferThreshold, qsizetype{655});
    EXPECT_EQ(icecast.Target.Port, 8000);

    const SourceRequest shoutcast =
        buildSourceRequest(japaneseSession(ServerTypeShoutcast, false), kMp3Stream);
    EXPECT_FALSE(shoutcast.WriteBufferThreshold.has_value());
    EXPECT_EQ(shoutcast.Target.Port, 8001);
}

} // namespace
} // namespace velmaru
