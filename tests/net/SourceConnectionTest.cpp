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

#include <memory>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

using test::waitUntil;

// How long a source streams before the test takes it that the server lets it stream on.
constexpr int kStreamOnMs = 5000;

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

// A server on loopback that keeps whatever its one client sends.
class CaptureServer {
public:
    explicit CaptureServer(const QHostAddress& address = QHostAddress::LocalHost) {
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            FPeer = FServer.nextPendingConnection();
            QObject::connect(FPeer, &QIODevice::readyRead, &FServer,
                             [this] { FReceived += FPeer->readAll(); });
            QObject::connect(FPeer, &QAbstractSocket::disconnected, &FServer, [this] { FPeerClosed = true; });
        });
        FServer.listen(address, 0);
    }

    bool listening() const { return FServer.isListening(); }
    quint16 port() const { return FServer.serverPort(); }
    const QByteArray& received() const { return FReceived; }
    bool peerClosed() const { return FPeerClosed; }
    QTcpSocket* peer() const { return FPeer; }

    // Answers and hangs up, as a server that refuses a source does.
    void answerAndClose(const QByteArray& reply) {
        FPeer->write(reply);
        FPeer->disconnectFromHost();
    }

private:
    QTcpServer FServer;
    QPointer<QTcpSocket> FPeer; // owned by the server
    QByteArray FReceived;
    bool FPeerClosed = false;
};

const QByteArray kRequest = "SOURCE /test ICE/1.0\r\n\r\n";

SourceRequest requestTo(quint16 port, std::optional<qsizetype> writeBufferThreshold = std::nullopt,
                        const QString& host = u"127.0.0.1"_s, bool ipv6 = false) {
    return {{host, port, ipv6}, kRequest, writeBufferThreshold};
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
    connection.open(requestTo(server.port()));
    EXPECT_TRUE(connection.isOpen());
    writeText(connection, "abc");
    writeText(connection, "defg");
    EXPECT_TRUE(waitUntil([&] { return server.received() == kRequest + "abcdefg"; }))
        << server.received().data();
    EXPECT_EQ(connection.sentBytes(), 7);
    connection.close();
}

TEST(SourceConnection, SwitchesTcpKeepAliveOn) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    connection.open(requestTo(server.port()));
    ASSERT_TRUE(waitUntil([&] { return server.received() == kRequest; }));
    EXPECT_EQ(tcpTimerKind(server.peer()->peerPort(), server.port()), 2);
    connection.close();
}

TEST(SourceConnection, CollectsIcecastWritesUntilTheyExceedTheThreshold) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    connection.open(requestTo(server.port(), 5));
    ASSERT_TRUE(waitUntil([&] { return server.received() == kRequest; }));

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

TEST(SourceConnection, ClosesGracefully) {
    CaptureServer server;
    ASSERT_TRUE(server.listening());
    SourceConnection connection;
    connection.open(requestTo(server.port()));
    ASSERT_TRUE(waitUntil([&] { return server.received() == kRequest; }));
    EXPECT_NO_THROW(connection.close());
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(waitUntil([&] { return server.peerClosed(); }));
}

TEST(SourceConnection, ServerHangingUpIsReportedAndTheNextWriteThrows) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"without a word", QByteArray()},
        {"after refusing",
         "HTTP/1.0 401 Authentication Required\r\nServer: Test\r\n\r\nYou need to authenticate\r\n"},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        CaptureServer server;
        ASSERT_TRUE(server.listening());
        SourceConnection connection;
        QStringList drops;
        QObject::connect(&connection, &SourceConnection::dropped,
                         [&](const QString& reason) { drops << reason; });
        connection.open(requestTo(server.port()));
        ASSERT_TRUE(waitUntil([&] { return server.received() == kRequest; }));

        server.answerAndClose(reply);
        ASSERT_TRUE(waitUntil([&] { return !drops.isEmpty(); }));
        EXPECT_EQ(drops.size(), 1);
        EXPECT_EQ(drops.front().contains(u"401 Authentication Required"_s), !reply.isEmpty())
            << drops.front().toStdString();
        EXPECT_TRUE(connection.isOpen()); // so the hub keeps writing and meets the error
        EXPECT_THROW(writeText(connection, "data"), SocketError);

        EXPECT_NO_THROW(connection.close());
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(drops.size(), 1);
    }
}

TEST(SourceConnection, ConnectingToAClosedPortThrows) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    SourceConnection connection;
    try {
        connection.open(requestTo(closedPort));
        FAIL() << "connected to a closed port";
    } catch (const SocketError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"refused"_s, Qt::CaseInsensitive))
            << error.what();
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST(SourceConnection, ConnectsOverIpv6ToABracketedAddress) {
    CaptureServer server(QHostAddress::LocalHostIPv6);
    if (!server.listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    SourceConnection connection;
    connection.open(requestTo(server.port(), std::nullopt, u"::1"_s, true));
    EXPECT_TRUE(waitUntil([&] { return server.received() == kRequest; }));
    connection.close();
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

    // The text of the SocketError that streaming ends with, or nothing when it streams on.
    std::optional<QString> streamUntilFailure(SourceConnection& connection) {
        try {
            stream(connection, kStreamOnMs);
        } catch (const SocketError& error) {
            return QString::fromUtf8(error.what());
        }
        return std::nullopt;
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
    connection.open(request(ServerTypeIcecast, mount, FRig->sourcePassword()));
    stream(connection, kStreamMs);

    const std::optional<test::IcecastMount> status = FRig->findMount(mount);
    ASSERT_TRUE(status.has_value()) << FRig->log().toStdString();
    EXPECT_EQ(status->ContentType, u"audio/mpeg"_s);
    EXPECT_EQ(status->Name, u"Rig Title"_s);
    EXPECT_EQ(status->Genre, u"Rig Genre"_s);

    connection.close();
    EXPECT_TRUE(waitForMount(mount, false));
}

TEST_F(IcecastSource, RefusedSourcesFailOnTheNextWrites) {
    struct Refusal {
        const char* name;
        int serverType;
        QString password;
        QString expectedInError;
    };
    const Refusal refusals[] = {
        {"Icecast, wrong password", ServerTypeIcecast, u"wrong"_s, u"401"_s},
        // A SHOUTcast source with a wrong password is hung up on without a word.
        {"SHOUTcast, wrong password", ServerTypeShoutcast, u"wrong"_s, u"closed"_s},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        SourceConnection connection;
        connection.open(request(refusal.serverType, u"/refused.mp3"_s, refusal.password));
        const std::optional<QString> error = streamUntilFailure(connection);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(refusal.expectedInError)) << error->toStdString();
        EXPECT_NO_THROW(connection.close());
    }
}

TEST_F(IcecastSource, SecondSourceOnABusyMountIsRefused) {
    const QString mount = u"/busy.mp3"_s;
    SourceConnection first;
    first.open(request(ServerTypeIcecast, mount, FRig->sourcePassword()));
    stream(first, 300);
    ASSERT_TRUE(waitForMount(mount, true));

    SourceConnection second;
    second.open(request(ServerTypeIcecast, mount, FRig->sourcePassword()));
    const std::optional<QString> error = streamUntilFailure(second);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(u"403"_s)) << error->toStdString();
    first.close();
}

TEST_F(IcecastSource, ShoutcastSourceOnTheNextPortGoesOnAirAndOffAgain) {
    SourceConnection connection;
    connection.open(request(ServerTypeShoutcast, QString(), FRig->sourcePassword()));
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
