#include "net/SourceConnection.h"

#include "core/Errors.h"
#include "rig/IcecastRig.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

using test::waitUntil;

// Runs the event loop for a while, as the main window's loop would between hub events.
void pumpEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void writeText(SourceConnection& connection, const QByteArray& bytes) {
    connection.write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size()));
}

const QByteArray kRequest = "SOURCE /test ICE/1.0\r\n\r\n";

SourceRequest requestTo(quint16 port, std::optional<qsizetype> writeBufferThreshold = std::nullopt,
                        const QString& host = u"127.0.0.1"_s, bool ipv6 = false) {
    return {{host, port, ipv6}, kRequest, writeBufferThreshold};
}

// A server on loopback that keeps whatever its one client sends, and answers source requests
// as told.
class CaptureServer {
public:
    explicit CaptureServer(const QHostAddress& address = QHostAddress::LocalHost) {
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            FPeer = FServer.nextPendingConnection();
            QObject::connect(FPeer, &QIODevice::readyRead, &FServer, [this] {
                if (!FReading)
                    return;
                FReceived += FPeer->readAll();
                if (!FAnswered && FReceived.size() >= kRequest.size() && !FAnswer.isEmpty()) {
                    FAnswered = true;
                    FPeer->write(FAnswer);
                }
            });
            QObject::connect(FPeer, &QAbstractSocket::disconnected, &FServer, [this] { FPeerClosed = true; });
        });
        FServer.listen(address, 0);
    }

    bool listening() const { return FServer.isListening(); }
    quint16 port() const { return FServer.serverPort(); }
    const QByteArray& received() const { return FReceived; }
    bool peerClosed() const { return FPeerClosed; }
    QTcpSocket* peer() const { return FPeer; }

    // What the server says once the request is in; nothing when empty.
    void answerWith(const QByteArray& answer) { FAnswer = answer; }
    // From now on nothing more is read, as a server whose reading thread hangs.
    void stopReading() {
        FReading = false;
        if (FPeer)
            FPeer->setReadBufferSize(1);
    }
    // From now on `bytes` are read every 10 ms, as a server behind a slow link reads; the system
    // holds back the rest.
    void readSteadily(qint64 bytes) {
        FReading = false;
        FPeer->setReadBufferSize(bytes);
        QObject::connect(&FSteadyReads, &QTimer::timeout, &FServer, [this, bytes] {
            FReceived += FPeer->read(bytes);
            ++FSteadyReadCount;
        });
        FSteadyReads.start(10);
    }
    int steadyReadCount() const { return FSteadyReadCount; }
    // Answers and hangs up, as a server that refuses a source does.
    void answerAndClose(const QByteArray& reply) {
        FPeer->write(reply);
        FPeer->disconnectFromHost();
    }

private:
    QTcpServer FServer;
    QPointer<QTcpSocket> FPeer; // owned by the server
    QByteArray FReceived;
    QByteArray FAnswer = "HTTP/1.0 200 OK\r\n\r\n";
    bool FAnswered = false;
    bool FReading = true;
    bool FPeerClosed = false;
    QTimer FSteadyReads;
    int FSteadyReadCount = 0;
};

// What a connection reported while this lives.
struct Reports {
    explicit Reports(SourceConnection& connection) {
        QObject::connect(&connection, &SourceConnection::accepted, &context, [this] { ++accepted; });
        QObject::connect(&connection, &SourceConnection::failed, &context,
                         [this](const QString& reason) { failures << reason; });
    }
    QObject context;
    int accepted = 0;
    QStringList failures;
};

const SourceTimeouts kShortTimeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(1000),
                                    std::chrono::milliseconds(1000)};

// Opens and waits for the server's acceptance.
bool openAccepted(SourceConnection& connection, const SourceRequest& request, SourceTimeouts timeouts = {}) {
    Reports reports(connection);
    connection.open(request, timeouts);
    return waitUntil([&] { return reports.accepted > 0 || !reports.failures.isEmpty(); }) &&
           reports.accepted == 1;
}

// The kernel's timer kind for a loopback connection, from /proc/net/tcp; 2 marks a keep-alive timer.
std::optional<int> tcpTimerKind(quint16 localPort, quint16 remotePort) {
    QFile table(u"/proc/net/tcp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray local = "0100007F:" + QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote =
        "0100007F:" + QByteArray::number(remotePort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == local && fields[2] == remote)
            return fields[5].left(2).toInt(nullptr, 16);
    }
    return std::nullopt;
}

TEST(SourceConnection, SendsTheRequestThenEveryBlockInOrder) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, requestTo(server.port())));
    EXPECT_TRUE(connection.isOpen());
    writeText(connection, "abc");
    writeText(connection, "defg");
    EXPECT_TRUE(waitUntil([&] { return server.received() == kRequest + "abcdefg"; }))
        << server.received().data();
    EXPECT_EQ(connection.sentBytes(), 7);
    connection.close();
}

TEST(SourceConnection, ReturnsAtOnceAndGoesOnAirOnlyWhenTheServerAccepts) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    server.answerWith({});
    SourceConnection connection;
    Reports reports(connection);
    connection.open(requestTo(server.port()));
    EXPECT_TRUE(connection.isOpening());
    EXPECT_FALSE(connection.isOpen());
    ASSERT_TRUE(waitUntil([&] { return server.received() == kRequest; }));
    pumpEvents(200);
    EXPECT_FALSE(connection.isOpen()) << "not before the answer";
    EXPECT_THROW(writeText(connection, "x"), SocketError);

    server.peer()->write("HTTP/1.1 200 OK\r\n");
    ASSERT_TRUE(waitUntil([&] { return reports.accepted == 1; }));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_TRUE(reports.failures.isEmpty());
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(connection.isOpening());
}

TEST(SourceConnection, SwitchesTcpKeepAliveOn) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, requestTo(server.port())));
    EXPECT_EQ(tcpTimerKind(server.peer()->peerPort(), server.port()), 2);
    connection.close();
}

TEST(SourceConnection, CollectsIcecastWritesUntilTheyExceedTheThreshold) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, requestTo(server.port(), 5)));

    writeText(connection, "abc");
    writeText(connection, "de"); // five bytes do not exceed the threshold of five
    pumpEvents(100);
    EXPECT_EQ(server.received(), kRequest);

    writeText(connection, "f");
    EXPECT_TRUE(waitUntil([&] { return server.received() == kRequest + "abcdef"; }));

    writeText(connection, "gh");
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(waitUntil([&] { return server.peerClosed(); }));
    EXPECT_EQ(server.received(), kRequest + "abcdefgh");
    EXPECT_EQ(connection.sentBytes(), 8);
}

TEST(SourceConnection, ClosesGracefullyWithoutWaiting) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, requestTo(server.port())));
    QElapsedTimer closing;
    closing.start();
    connection.close();
    EXPECT_LT(closing.elapsed(), 100);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(waitUntil([&] { return server.peerClosed(); }));
}

TEST(SourceConnection, ServerHangingUpIsReportedOnce) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"without a word", QByteArray()},
        {"with a last word", "ICY 500 Going away\r\n"},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        CaptureServer server;
        ASSERT_TRUE(server.listening());
        SourceConnection connection;
        ASSERT_TRUE(openAccepted(connection, requestTo(server.port())));
        Reports reports(connection);
        server.answerAndClose(reply);
        ASSERT_TRUE(waitUntil([&] { return !reports.failures.isEmpty(); }));
        EXPECT_TRUE(reports.failures.front().contains(u"lost"_s)) << reports.failures.front().toStdString();
        EXPECT_FALSE(connection.isOpen());
        EXPECT_THROW(writeText(connection, "data"), SocketError);
        connection.close();
        pumpEvents(100);
        EXPECT_EQ(reports.failures.size(), 1);
    }
}

// Servers that do not take the source: each ends in one clear failure within its bound, and
// nothing is counted as sent that the socket did not take.
TEST(SourceConnection, ServersThatDoNotTakeTheSourceFailClearly) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const struct {
        const char* name;
        QByteArray answer;
        int serverType;
        const char* expected;
    } cases[] = {
        {"nothing listens", {}, ServerTypeIcecast, "refused"},
        {"never answers", {}, ServerTypeIcecast, "did not answer"},
        {"answers garbage", "\x16\x03\x01garbage\r\n", ServerTypeIcecast, "refused the source"},
        {"refuses", "HTTP/1.0 401 Authentication Required\r\n\r\n", ServerTypeIcecast, "401"},
        {"answers Icecast's way to a SHOUTcast source", "HTTP/1.0 200 OK\r\n", ServerTypeShoutcast,
         "refused"},
        {"hangs up before answering", "\n", ServerTypeIcecast, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureServer server;
        ASSERT_TRUE(server.listening());
        server.answerWith(c.answer);
        SourceRequest request =
            requestTo(std::string_view(c.name) == "nothing listens" ? closedPort : server.port());
        request.Type = c.serverType;
        SourceConnection connection;
        Reports reports(connection);
        QElapsedTimer elapsed;
        elapsed.start();
        connection.open(request, kShortTimeouts);
        ASSERT_TRUE(waitUntil([&] { return !reports.failures.isEmpty(); }, std::chrono::seconds(5)));
        EXPECT_LT(elapsed.elapsed(), 2500);
        EXPECT_TRUE(reports.failures.front().contains(QString::fromLatin1(c.expected)))
            << reports.failures.front().toStdString();
        EXPECT_EQ(reports.accepted, 0);
        EXPECT_FALSE(connection.isOpen());
        EXPECT_FALSE(connection.isOpening());
        pumpEvents(100);
        EXPECT_EQ(reports.failures.size(), 1);
    }
}

// Once the system's buffers are full, a source that pauses meets the stall bound and one that
// keeps streaming meets the bound of the queue; either way only what the socket took counts.
TEST(SourceConnection, AServerThatStopsReadingEndsTheConnection) {
    for (const bool keepStreaming : {false, true}) {
        SCOPED_TRACE(keepStreaming ? "streaming on" : "pausing");
        CaptureServer server;
        ASSERT_TRUE(server.listening());
        SourceConnection connection;
        ASSERT_TRUE(openAccepted(connection, requestTo(server.port()), kShortTimeouts));
        Reports reports(connection);
        server.stopReading();
        const QByteArray chunk(64 * 1024, 'x');
        qint64 written = 0;
        std::optional<QString> thrown;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!thrown && reports.failures.isEmpty() && elapsed.elapsed() < 30000) {
            const bool behind = connection.sentBytes() < written;
            if (!behind || keepStreaming) {
                try {
                    writeText(connection, chunk);
                    written += chunk.size();
                } catch (const SocketError& error) {
                    thrown = QString::fromUtf8(error.what());
                }
            }
            pumpEvents(5);
        }
        ASSERT_TRUE(thrown || !reports.failures.isEmpty()) << "still on air after " << written << " bytes";
        const QString reason = thrown ? *thrown : reports.failures.front();
        EXPECT_TRUE(reason.contains(keepStreaming ? u"not taking the stream"_s : u"taken no data for 1 s"_s))
            << reason.toStdString();
        EXPECT_LT(connection.sentBytes(), written);
        EXPECT_FALSE(connection.isOpen());
    }
}

// A server behind a slow link takes the stream steadily but never all of it at once, so a little
// always waits to be sent: as long as it keeps taking data, the broadcast stays on air past the
// stall bound.
TEST(SourceConnection, AServerThatReadsSlowlyButSteadilyKeepsTheBroadcastOnAir) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    constexpr std::chrono::milliseconds kStallBound{500};
    ASSERT_TRUE(
        openAccepted(connection, requestTo(server.port()),
                     {std::chrono::milliseconds(3000), std::chrono::milliseconds(1000), kStallBound}));
    // The system's buffers of a slow link are small; loopback's would take seconds of this stream
    // between two of the socket's steps.
    auto* socket = connection.findChild<QTcpSocket*>();
    ASSERT_NE(socket, nullptr);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    Reports reports(connection);
    server.readSteadily(16 * 1024);

    // Several stall checks' worth of the server's reading, the source a little ahead all along.
    constexpr int kSteadyReads = 300;
    constexpr qint64 kBacklog = 256 * 1024;
    const QByteArray chunk(16 * 1024, 'x');
    qint64 written = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (server.steadyReadCount() < kSteadyReads && reports.failures.isEmpty() &&
           elapsed.elapsed() < 30000) {
        while (written - connection.sentBytes() < kBacklog) {
            writeText(connection, chunk);
            written += chunk.size();
        }
        pumpEvents(5);
    }
    EXPECT_TRUE(reports.failures.isEmpty()) << reports.failures.join(u'\n').toStdString();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_GE(server.steadyReadCount(), kSteadyReads);
    connection.close();
}

TEST(SourceConnection, ConnectsOverIpv6ToABracketedAddress) {
    CaptureServer server(QHostAddress::LocalHostIPv6);
    if (!server.listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    SourceConnection connection;
    EXPECT_TRUE(openAccepted(connection, requestTo(server.port(), std::nullopt, u"::1"_s, true)));
    connection.close();
}

// The encoder's thread sends blocks itself while nothing waits on the main thread's side, and
// leaves the rest to write() when the system's buffer is full or a block is below the Icecast
// threshold. The server gets every byte once, in the encoder's order, whichever way each went.
TEST(SourceConnection, BlocksSentByTheEncoderThreadKeepTheStreamsOrder) {
    const struct {
        const char* name;
        std::optional<qsizetype> threshold;
        std::vector<int> blockSizes; // in turn
    } cases[] = {
        {"SHOUTcast", std::nullopt, {1600}},
        {"Icecast, blocks above and below the threshold", 655, {1600, 300, 417, 1254}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureServer server;
        ASSERT_TRUE(server.listening());
        SourceConnection connection;
        ASSERT_TRUE(openAccepted(connection, requestTo(server.port(), c.threshold)));
        auto* socket = connection.findChild<QTcpSocket*>();
        ASSERT_NE(socket, nullptr);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
        // Slower than the encoder below, so the system's buffer fills now and then.
        server.readSteadily(8 * 1024);
        Reports reports(connection);

        constexpr int kBlocks = 400;
        QByteArray expected;
        std::vector<QByteArray> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            const int size = c.blockSizes[static_cast<std::size_t>(i) % c.blockSizes.size()];
            QByteArray block(size, '\0');
            for (int k = 0; k < size; ++k)
                block[k] = static_cast<char>((i * 7 + k) % 251);
            expected += block;
            blocks.push_back(block);
        }
        std::atomic<int> sentWhole{0}, left{0};
        QStringList thrown;
        std::thread encoder([&] {
            for (const QByteArray& block : blocks) {
                const auto* data = reinterpret_cast<const std::uint8_t*>(block.constData());
                const auto size = static_cast<std::size_t>(block.size());
                const std::size_t sent = connection.sendDirect(data, size);
                if (sent == size) {
                    ++sentWhole;
                } else {
                    ++left;
                    QMetaObject::invokeMethod(&connection,
                                              [&, rest = block.mid(static_cast<qsizetype>(sent))] {
                                                  // A main thread busy with other work between
                                                  // the hub's messages.
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                                  try {
                                                      writeText(connection, rest);
                                                  } catch (const SocketError& error) {
                                                      thrown << QString::fromUtf8(error.what());
                                                  }
                                              });
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        const bool allThere =
            waitUntil([&] { return server.received().size() >= kRequest.size() + expected.size(); },
                      std::chrono::milliseconds(30000));
        encoder.join();
        pumpEvents(50);
        EXPECT_TRUE(allThere) << server.received().size();
        EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
        EXPECT_TRUE(reports.failures.isEmpty()) << reports.failures.join(u'\n').toStdString();
        EXPECT_TRUE(server.received() == kRequest + expected);
        EXPECT_EQ(connection.sentBytes(), expected.size());
        EXPECT_GT(sentWhole.load(), 0);
        EXPECT_GT(left.load(), 0);
        connection.close();
    }
}

TEST(SourceConnection, TheEncoderThreadSendsNothingWhileTheConnectionIsNotOpen) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    const std::uint8_t block[1600] = {};
    EXPECT_EQ(connection.sendDirect(block, sizeof block), 0u);
    ASSERT_TRUE(openAccepted(connection, requestTo(server.port())));
    EXPECT_EQ(connection.sendDirect(block, sizeof block), sizeof block);
    connection.close();
    EXPECT_EQ(connection.sendDirect(block, sizeof block), 0u);
    EXPECT_TRUE(waitUntil([&] { return server.received().size() == kRequest.size() + 1600; }));
}

TEST(SourceConnection, WritingWhileClosedThrows) {
    SourceConnection connection;
    EXPECT_FALSE(connection.isOpen());
    EXPECT_THROW(writeText(connection, "x"), SocketError);
}

// Sources against a real Icecast 2 server.
class IcecastSource : public ::testing::Test {
protected:
    static constexpr int kChunkBytes = 1600; // 100 ms at 128 kbps
    static constexpr int kStreamMs = 2000;

    static void SetUpTestSuite() {
        if (!test::IcecastRig::available())
            return;
        FRig = std::make_unique<test::IcecastRig>();
        FMp3 = encodeSine();
    }
    static void TearDownTestSuite() { FRig.reset(); }

    void SetUp() override {
        if (!FRig)
            GTEST_SKIP() << "icecast2 is not installed";
        ASSERT_TRUE(FRig->ready()) << FRig->log().toStdString();
        ASSERT_FALSE(FMp3.isEmpty()) << "ffmpeg could not make the MP3 to stream";
    }

    // A few seconds of a 440 Hz sine as 128 kbps MP3.
    static QByteArray encodeSine() {
        QTemporaryDir folder;
        const QString output = folder.filePath(u"sine.mp3"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"sine=frequency=440:duration=3"_s, u"-ac"_s, u"2"_s, u"-ar"_s, u"44100"_s,
                                   u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s, u"-y"_s, output});
        if (!ffmpeg.waitForFinished(10000) || ffmpeg.exitCode() != 0)
            return {};
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static SessionFields session(int serverType, const QString& mount, const QString& password) {
        SessionFields fields;
        fields.DTitle = u"Rig Title"_s;
        fields.DGenre = u"Rig Genre"_s;
        fields.DExplain = u"Rig Description"_s;
        fields.DURL = u"http://example.com/"_s;
        fields.DMount = mount;
        fields.DDJ = u"Rig DJ"_s;
        fields.DServer = u"127.0.0.1"_s;
        fields.DPort = FRig->port();
        fields.DPassword = password;
        fields.DType = serverType;
        fields.Utf8Mode = true;
        return fields;
    }

    static SourceRequest request(int serverType, const QString& mount, const QString& password) {
        return buildSourceRequest(session(serverType, mount, password),
                                  {u"audio/mpeg"_s, u"44100"_s, u"128"_s, u"2"_s});
    }

    // Streams the MP3 at about its own pace, as the encoder would deliver it.
    void stream(SourceConnection& connection, int ms) {
        QElapsedTimer streamed;
        streamed.start();
        while (streamed.elapsed() < ms) {
            connection.write(reinterpret_cast<const std::uint8_t*>(FMp3.constData()) + FPosition,
                             kChunkBytes);
            FPosition = (FPosition + kChunkBytes) % (FMp3.size() - kChunkBytes);
            pumpEvents(100);
        }
    }

    bool waitForMount(const QString& mount, bool present) {
        return waitUntil([&] { return FRig->findMount(mount).has_value() == present; });
    }

    static inline std::unique_ptr<test::IcecastRig> FRig;
    static inline QByteArray FMp3;
    qsizetype FPosition = 0;
};

TEST_F(IcecastSource, IcecastSourceGoesOnAirAndOffAgain) {
    const QString mount = u"/velmaru-rig.mp3"_s;
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, request(ServerTypeIcecast, mount, FRig->sourcePassword())));
    stream(connection, kStreamMs);

    const std::optional<test::IcecastMount> status = FRig->findMount(mount);
    ASSERT_TRUE(status.has_value()) << FRig->log().toStdString();
    EXPECT_EQ(status->ContentType, u"audio/mpeg"_s);
    EXPECT_EQ(status->Name, u"Rig Title"_s);
    EXPECT_EQ(status->Genre, u"Rig Genre"_s);

    connection.close();
    EXPECT_TRUE(waitForMount(mount, false));
}

// The server's refusal arrives as its answer, before anything is streamed.
TEST_F(IcecastSource, RefusedSourcesFailWithTheServersAnswer) {
    const QString busyMount = u"/busy.mp3"_s;
    SourceConnection first;
    ASSERT_TRUE(openAccepted(first, request(ServerTypeIcecast, busyMount, FRig->sourcePassword())));
    stream(first, 300);
    ASSERT_TRUE(waitForMount(busyMount, true));

    struct Refusal {
        const char* name;
        int serverType;
        QString mount, password;
        QString expectedInError;
    };
    const Refusal refusals[] = {
        {"Icecast, wrong password", ServerTypeIcecast, u"/refused.mp3"_s, u"wrong"_s, u"401"_s},
        {"Icecast, mount in use", ServerTypeIcecast, busyMount, FRig->sourcePassword(), u"403"_s},
        // A SHOUTcast source with a wrong password is hung up on without a word.
        {"SHOUTcast, wrong password", ServerTypeShoutcast, QString(), u"wrong"_s, u"closed"_s},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        SourceConnection connection;
        Reports reports(connection);
        connection.open(request(refusal.serverType, refusal.mount, refusal.password));
        ASSERT_TRUE(waitUntil([&] { return !reports.failures.isEmpty(); }));
        EXPECT_EQ(reports.accepted, 0);
        EXPECT_TRUE(reports.failures.front().contains(refusal.expectedInError))
            << reports.failures.front().toStdString();
        connection.close();
    }
    first.close();
}

TEST_F(IcecastSource, ShoutcastSourceOnTheNextPortGoesOnAirAndOffAgain) {
    SourceConnection connection;
    ASSERT_TRUE(openAccepted(connection, request(ServerTypeShoutcast, QString(), FRig->sourcePassword())));
    stream(connection, kStreamMs);

    const QString mount = QString::fromLatin1(test::IcecastRig::kShoutcastMount);
    const std::optional<test::IcecastMount> status = FRig->findMount(mount);
    ASSERT_TRUE(status.has_value()) << FRig->log().toStdString();
    EXPECT_EQ(status->ContentType, u"audio/mpeg"_s);
    EXPECT_EQ(status->Name, u"Rig Title"_s);

    connection.close();
    EXPECT_TRUE(waitForMount(mount, false));
}

} // namespace
} // namespace velmaru
