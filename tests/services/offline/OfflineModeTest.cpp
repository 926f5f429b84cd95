// The offline test's local servers, driven over loopback sockets as the source connection and a
// listener's player drive them: the receiver's answer and stream kinds, one source at a time, the
// queue's trimming, the recording files and the Ogg header pages for a late listener.
#include "services/offline/OfflineMode.h"
#include "services/offline/OfflineReceiver.h"
#include "services/offline/OfflineStreamServer.h"
#include "support/LoopbackClient.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::LoopbackClient;
using velmaru::test::waitUntil;

namespace {

QByteArray icecastRequest(const QByteArray& contentType) {
    return "SOURCE /live ICE/1.0\r\nContent-Type: " + contentType + "\r\nice-name: test\r\n\r\n";
}

// A source connected and accepted, as our source connection goes on air.
std::unique_ptr<LoopbackClient> acceptedSource(const QByteArray& request) {
    auto source = std::make_unique<LoopbackClient>(kOfflineReceiverPort);
    EXPECT_TRUE(source->connected());
    source->send(request);
    EXPECT_EQ(source->receiveHead(), QByteArray("HTTP/1.0 200 OK\r\n\r\n"));
    return source;
}

QByteArray get(LoopbackClient& listener, qsizetype bodyBytes) {
    listener.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nIcy-MetaData: 1\r\n\r\n");
    const QByteArray head = listener.receiveHead();
    EXPECT_TRUE(head.startsWith("HTTP/1.0 200 OK\r\n")) << head.toStdString();
    return listener.receive(head.size() + bodyBytes).mid(head.size(), bodyBytes);
}

struct SourceCase {
    const char* request;
    const char* answer;
    const char* contentType;
    OfflineStreamKind kind;
    const char* extension;
};

// The test's name in ctest: the content type, not the bytes of the case.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.contentType;
}

class OfflineReceiverKinds : public ::testing::TestWithParam<SourceCase> {};

} // namespace

TEST_P(OfflineReceiverKinds, AnswerTheSourceAndTellTheStreamKind) {
    const SourceCase c = GetParam();
    OfflineMode offline(nullptr, {});
    ASSERT_TRUE(offline.listening());
    LoopbackClient source(kOfflineReceiverPort);
    ASSERT_TRUE(source.send(c.request));
    EXPECT_EQ(source.receiveHead(), QByteArray(c.answer));
    ASSERT_TRUE(waitUntil([&] { return !offline.receiver().contentType().isEmpty(); }, 5s));
    EXPECT_EQ(offline.receiver().contentType(), QString::fromLatin1(c.contentType));
    EXPECT_EQ(offline.receiver().kind(), c.kind);
    // The password line of a SHOUTcast source is not kept.
    EXPECT_FALSE(offline.receiver().header().join('\n').contains("secret"));
    ASSERT_TRUE(offline.startRecording());
    EXPECT_TRUE(offline.recordingPath().endsWith(QString::fromLatin1(c.extension)));
    EXPECT_TRUE(QFileInfo(offline.recordingPath()).fileName().startsWith(QStringLiteral("lsn")));
}

INSTANTIATE_TEST_SUITE_P(
    ContentTypes, OfflineReceiverKinds,
    ::testing::Values(SourceCase{"SOURCE /a ICE/1.0\r\nContent-Type: audio/mpeg\r\n\r\n",
                                 "HTTP/1.0 200 OK\r\n\r\n", "audio/mpeg", OfflineStreamKind::Mp3, ".mp3"},
                      SourceCase{"PUT /a.ogg HTTP/1.1\r\ncontent-type: application/ogg\r\n\r\n",
                                 "HTTP/1.0 200 OK\r\n\r\n", "application/ogg", OfflineStreamKind::Ogg,
                                 ".ogg"},
                      SourceCase{"secret\r\nCONTENT-TYPE:audio/aacp\r\nicy-name:x\r\n\r\n\r\n",
                                 "OK2\r\nicy-caps:11\r\n\r\n", "audio/aacp", OfflineStreamKind::Aac, ".aac"},
                      SourceCase{"SOURCE /a ICE/1.0\r\nContent-type: audio/x-unknown\r\n\r\n",
                                 "HTTP/1.0 200 OK\r\n\r\n", "audio/x-unknown", OfflineStreamKind::Unknown,
                                 ".dat"}));

TEST(OfflineReceiver, TakesOneSourceAtATime) {
    OfflineMode offline(nullptr, {});
    auto first = acceptedSource(icecastRequest("audio/mpeg"));
    ASSERT_TRUE(waitUntil([&] { return offline.receiver().executing(); }, 5s));

    LoopbackClient second(kOfflineReceiverPort);
    second.send(icecastRequest("audio/mpeg"));
    EXPECT_TRUE(second.closedByPeer(2s));
    EXPECT_TRUE(second.received().isEmpty()); // closed unanswered

    first.reset();
    ASSERT_TRUE(waitUntil([&] { return !offline.receiver().executing(); }, 5s));
    acceptedSource(icecastRequest("audio/mpeg"));
}

TEST(OfflineQueue, TrimsToTwentyBlocksOnlyWhileNobodyReads) {
    OfflineQueue queue;
    queue.beginStream();
    for (int i = 0; i < 30; ++i)
        queue.write(QByteArray(100, char('a' + i % 26)));
    queue.setReading(true);
    queue.trimUnlessReading(OfflineMode::kIdleBlocks);
    EXPECT_EQ(queue.count(), 30);
    EXPECT_TRUE(queue.holdsStreamStart());

    queue.setReading(false);
    queue.trimUnlessReading(OfflineMode::kIdleBlocks);
    EXPECT_EQ(queue.count(), OfflineMode::kIdleBlocks);
    EXPECT_FALSE(queue.holdsStreamStart());
    char first = 0;
    ASSERT_EQ(queue.read(&first, 1), 1);
    EXPECT_EQ(first, 'a' + 10); // the oldest ten went
}

TEST(OfflineRecording, ANewRecordingReplacesThePreviousOneAndTheEndDeletesIt) {
    const QByteArray headerPages = "OggS-header-pages";
    QString newest;
    {
        OfflineMode offline(nullptr, [&] { return headerPages; });
        auto source = acceptedSource(icecastRequest("application/ogg"));
        ASSERT_TRUE(waitUntil([&] { return offline.receiver().kind() == OfflineStreamKind::Ogg; }, 5s));

        ASSERT_TRUE(offline.startRecording());
        const QString previous = offline.recordingPath();
        source->send("stream bytes");
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(previous).size() > headerPages.size(); }, 5s));
        offline.stopRecording();
        QFile recorded(previous);
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
        EXPECT_EQ(recorded.readAll(), headerPages + "stream bytes"); // the header pages come first

        ASSERT_TRUE(offline.startRecording());
        newest = offline.recordingPath();
        EXPECT_NE(newest, previous);
        EXPECT_FALSE(QFile::exists(previous));
        EXPECT_TRUE(QFile::exists(newest));
    }
    EXPECT_FALSE(QFile::exists(newest));
}

TEST(OfflineStreamServer, GivesALateListenerTheOggHeaderPagesFirst) {
    const QByteArray headerPages = "OggS-header-pages";
    OfflineMode offline(nullptr, [&] { return headerPages; });
    auto source = acceptedSource(icecastRequest("application/ogg"));
    for (char block = 'a'; block < 'e'; ++block) {
        source->send(QByteArray(100, block));
        QThread::msleep(120);
    }

    // The first listener starts at the stream's start, which holds the header pages already.
    {
        LoopbackClient early(kOfflineStreamPort);
        EXPECT_EQ(get(early, 16), QByteArray(16, 'a'));
        EXPECT_TRUE(early.received().contains("Content-Type: application/ogg\r\n"));
    }
    ASSERT_TRUE(waitUntil([&] { return !offline.streamServer().reading(); }, 5s));

    // The next one joins in the middle: the header pages, then the stream after the first step of
    // 128 bytes the early one took.
    LoopbackClient late(kOfflineStreamPort);
    EXPECT_EQ(get(late, headerPages.size() + 1), headerPages + 'b');
    EXPECT_TRUE(offline.streamServer().reading());
}
