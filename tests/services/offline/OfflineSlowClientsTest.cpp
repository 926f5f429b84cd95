// The offline test's local servers against clients that never finish their request: one that says
// nothing, one that drips header lines, one that sends header lines without end and one that sends
// a line without end. Each is closed within its server's limits, and the player or the source that
// comes meanwhile is served.
#include "services/offline/OfflineQueue.h"
#include "services/offline/OfflineReceiver.h"
#include "services/offline/OfflineRecording.h"
#include "services/offline/OfflineStreamServer.h"
#include "support/LoopbackClient.h"
#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::LoopbackClient;
using velmaru::test::waitUntil;

namespace {

enum class Hostility { Silent, DripsLines, EndlessLines, EndlessLine };

// A client on 127.0.0.1 that misbehaves on a thread of its own until the server closes its
// connection or the client goes; whatever the server sends it is dropped.
class HostileClient {
public:
    HostileClient(quint16 port, QByteArray opening, Hostility hostility)
        : FOpening(std::move(opening)), FHostility(hostility) {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connected before the constructor returns: the server meets it before any later client.
        FConnected = ::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (FConnected)
            FThread = std::thread([this] { misbehave(); });
    }
    ~HostileClient() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        ::close(FSocket);
    }
    HostileClient(const HostileClient&) = delete;
    HostileClient& operator=(const HostileClient&) = delete;

    bool connected() const { return FConnected; }
    bool closedByServer() const { return FClosed.load(); }

private:
    void misbehave() {
        using Clock = std::chrono::steady_clock;
        const QByteArray floodedLines = QByteArray("X-Filler: 0123456789\r\n").repeated(64);
        const QByteArray floodedLine(4096, 'a');
        // A silent client says nothing at all; the others open a request they never finish.
        if (FHostility != Hostility::Silent && !sendAll(FOpening))
            return;
        auto lastDrip = Clock::now();
        const auto end = Clock::now() + test::kWaitTimeout;
        while (!FStop && Clock::now() < end) {
            if (serverClosed())
                return;
            switch (FHostility) {
            case Hostility::Silent:
                break;
            case Hostility::DripsLines:
                // Far quicker than any time a server might allow for one line.
                if (Clock::now() - lastDrip >= 50ms) {
                    lastDrip = Clock::now();
                    if (!sendAll("X-Drip: 1\r\n"))
                        return;
                }
                break;
            case Hostility::EndlessLines:
                if (!sendAll(floodedLines))
                    return;
                break;
            case Hostility::EndlessLine:
                if (!sendAll(floodedLine))
                    return;
                break;
            }
        }
    }

    // Waits a moment for the server's bytes or its end; true once it has closed.
    bool serverClosed() {
        pollfd readable{FSocket, POLLIN, 0};
        if (::poll(&readable, 1, 10) <= 0)
            return false;
        char dropped[4096];
        const ssize_t got = ::recv(FSocket, dropped, sizeof dropped, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
            return false;
        FClosed = true;
        return true;
    }

    // False once the server has closed; what the system does not take now is dropped, as the
    // server reads nothing of it anyway.
    bool sendAll(const QByteArray& bytes) {
        const ssize_t sent = ::send(FSocket, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return true;
        FClosed = true;
        return false;
    }

    const QByteArray FOpening;
    const Hostility FHostility;
    int FSocket = -1;
    bool FConnected = false;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FClosed{false};
    std::thread FThread;
};

struct HostileCase {
    const char* name;
    Hostility hostility;
    // Only the limit the client breaks is within its reach: the others lie beyond the test.
    RequestHeadLimits limits;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int kLinesBeyondTheTest = 1000000;
constexpr qsizetype kBytesBeyondTheTest = qsizetype(1) << 30;
constexpr RequestHeadLimits kOnlyTheDeadline{500ms, kLinesBeyondTheTest, kBytesBeyondTheTest};
constexpr RequestHeadLimits kOnlyTheLineCeiling{600s, 32, kBytesBeyondTheTest};
constexpr RequestHeadLimits kOnlyTheByteCeiling{600s, kLinesBeyondTheTest, 16 * 1024};

// The two local servers with the case's limits, and their queue and recording.
class OfflineSlowClients : public ::testing::TestWithParam<HostileCase> {
protected:
    bool listening() const { return receiver.listening() && streamServer.listening(); }

    OfflineQueue queue;
    OfflineRecording recording;
    OfflineReceiver receiver{queue, recording, kOfflineReceiverPort, GetParam().limits};
    OfflineStreamServer streamServer{queue, receiver, {}, kOfflineStreamPort, GetParam().limits};
};

bool allClosedByServer(const std::vector<std::unique_ptr<HostileClient>>& clients) {
    for (const auto& client : clients)
        if (!client->closedByServer())
            return false;
    return true;
}

} // namespace

TEST_P(OfflineSlowClients, APlayerIsServedWhileTheStreamServersPlacesAreTaken) {
    ASSERT_TRUE(listening());
    std::vector<std::unique_ptr<HostileClient>> hostile;
    for (int i = 0; i < LoopbackServer::kMaxConnections; ++i) {
        hostile.push_back(
            std::make_unique<HostileClient>(kOfflineStreamPort, "GET / HTTP/1.1\r\n", GetParam().hostility));
        ASSERT_TRUE(hostile.back()->connected());
    }

    LoopbackClient player(kOfflineStreamPort);
    ASSERT_TRUE(player.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(player.receiveHead().startsWith("HTTP/1.0 200 OK\r\n")) << player.received().toStdString();
    EXPECT_TRUE(waitUntil([&] { return allClosedByServer(hostile); }));
}

TEST_P(OfflineSlowClients, ASourceIsTakenWhileAnotherConnectionHasNotFinishedItsRequest) {
    ASSERT_TRUE(listening());
    HostileClient hostile(kOfflineReceiverPort, "SOURCE /slow ICE/1.0\r\n", GetParam().hostility);
    ASSERT_TRUE(hostile.connected());

    LoopbackClient source(kOfflineReceiverPort);
    ASSERT_TRUE(source.send("SOURCE /live ICE/1.0\r\nContent-Type: audio/mpeg\r\n\r\n"));
    EXPECT_EQ(source.receiveHead(), QByteArray("HTTP/1.0 200 OK\r\n\r\n"));
    EXPECT_TRUE(waitUntil([&] { return receiver.contentType() == QStringLiteral("audio/mpeg"); }));
    EXPECT_TRUE(waitUntil([&] { return hostile.closedByServer(); }));
    EXPECT_TRUE(receiver.executing()) << "the source is still on";
}

INSTANTIATE_TEST_SUITE_P(
    HostileClients, OfflineSlowClients,
    ::testing::Values(HostileCase{"Silent", Hostility::Silent, kOnlyTheDeadline},
                      HostileCase{"DripsLines", Hostility::DripsLines, kOnlyTheDeadline},
                      HostileCase{"EndlessLines", Hostility::EndlessLines, kOnlyTheLineCeiling},
                      HostileCase{"EndlessLine", Hostility::EndlessLine, kOnlyTheByteCeiling}),
    [](const auto& param) { return std::string(param.param.name); });
