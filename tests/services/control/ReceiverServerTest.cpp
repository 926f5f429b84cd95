/*
 * Tests ReceiverServer through its Unix socket in a private runtime folder. RawReceiverClient
 * sends raw frames (a command code plus data) and reads back one 64-bit answer per frame, along
 * with any track-end notifications. RecordingPlayer logs each player call as text, and now-playing
 * notices go through a callback into MetaSources. The tests cover the command table, track-end
 * registration, broken or oversized frames, clients that never read, connections from another
 * user, and how two programs share or take over the socket file.
 */
#include "services/control/ReceiverServer.h"
#include "services/control/ReceiverTestSupport.h"
#include "services/titles/MetaSources.h"
#include "support/WaveFile.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <random>

using namespace velmaru;
using namespace velmaru::test;
using receiver::Command;

namespace {

// Members are built in declaration order: the folder first, then player and titles, then the
// server that refers to both. The server is therefore destroyed first.
class ReceiverServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before start, because the socket file is created inside it.
        ASSERT_TRUE(runtime.valid());
        ASSERT_EQ(server.start(), ReceiverServer::State::Listening) << server.problem().toStdString();
    }

    PrivateRuntimeFolder runtime;
    RecordingPlayer player;
    MetaSources titles;
    // Each now-playing notice is forwarded to titles, whose name and artist are checked at the end
    // of the first test.
    ReceiverServer server{player, [this](const QString& text) { titles.receiveNowPlayingNotice(text); }};
};

TEST_F(ReceiverServerTest, EveryCommandRunsOnThePlayerAndAnswersAsTheTableSays) {
    const QString wave = runtime.path() + QStringLiteral("/two seconds.wav");
    // 2 * 44100 * 2 gives 176,400 samples, and the tag case below expects this file to report 2
    // whole seconds.
    ASSERT_TRUE(writeWave(wave, std::vector<std::int16_t>(2 * 44100 * 2)));
    const QString pipe = runtime.path() + QStringLiteral("/pipe");
    // A FIFO would block anyone who opens it for reading, so the open and tag commands must leave
    // it alone.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray notice = QStringLiteral("\\0Music\\01\\0{0} - {1}\\0Song\\0歌手\\0Album\\0").toUtf8();

    struct Case {
        const char* what;
        std::uint32_t code;
        QByteArray data;
        std::int64_t answer;
        // An empty string means the command must not reach the player at all.
        const char* calls; // the player's calls, joined by ";"
    };
    // Refused opens, meaning relative, non-UTF-8 or FIFO paths, still answer 1 with no player
    // call. Bytes2Second answers with the bit pattern of the double, and 264,600 bytes becoming
    // 1.5 seconds means 176,400 bytes a second. Unknown codes, including the notification's own
    // number and 0xFFFFFFFF, also answer 1 and do nothing.
    const Case cases[] = {
        {"open", codeOf(Command::OpenFile), "/music/a.mp3", 1, "OpenFile(/music/a.mp3)"},
        {"open, zero-terminated UTF-8", codeOf(Command::OpenFile),
         QStringLiteral("/曲/b.mp3").toUtf8() + '\0', 1, "OpenFile(/曲/b.mp3)"},
        {"open, relative path", codeOf(Command::OpenFile), "music/a.mp3", 1, ""},
        {"open, not UTF-8", codeOf(Command::OpenFile), "/music/\xff.mp3", 1, ""},
        {"open, a named pipe", codeOf(Command::OpenFile), pipe.toUtf8(), 1, ""},
        {"play", codeOf(Command::Play), {}, 1, "Play"},
        {"stop", codeOf(Command::Stop), {}, 1, "Stop"},
        {"rewind", codeOf(Command::Rewind), {}, 1, "Rewind"},
        {"position, cut to 32 bits", codeOf(Command::GetPosition), {}, -2, ""},
        {"seek", codeOf(Command::SetPosition), integerBlock(-5), 1, "SetPosition(-5)"},
        {"seek without a whole integer", codeOf(Command::SetPosition), "ab", 1, ""},
        {"length, cut to 32 bits", codeOf(Command::GetMax), {}, 5, ""},
        {"bytes to seconds", codeOf(Command::Bytes2Second), integerBlock(264600),
         std::bit_cast<std::int64_t>(1.5), ""},
        {"volume", codeOf(Command::GetVolume), {}, RecordingPlayer::kVolume, ""},
        {"set volume", codeOf(Command::SetVolume), integerBlock(12), 1, "SetVolume(12)"},
        {"playing", codeOf(Command::IsPlaying), {}, 1, ""},
        {"tags: whole seconds", codeOf(Command::ReadTagRecord), wave.toUtf8(), 2, ""},
        {"tags: missing file", codeOf(Command::ReadTagRecord), "/nonexistent/a.mp3", 0, ""},
        {"tags: a named pipe is not opened", codeOf(Command::ReadTagRecord), pipe.toUtf8(), 0, ""},
        {"now-playing notice", codeOf(Command::NowPlayingNotice), notice, 1, ""},
        {"unknown code", 7, "x", 1, ""},
        {"the notification's number as a command", receiver::kTrackEndNotification, {}, 1, ""},
        {"largest code", 0xFFFFFFFF, {}, 1, ""},
    };

    // All cases share one connection, so each one also checks that the connection survives the
    // cases before it.
    RawReceiverClient client(runtime.socketPath());
    ASSERT_TRUE(client.connected());
    for (const Case& c : cases) {
        // The call log is cleared per case so each case's expected calls stand alone.
        player.calls.clear();
        EXPECT_EQ(client.ask(c.code, c.data), c.answer) << c.what;
        EXPECT_EQ(player.calls.join(QLatin1Char(';')), QString::fromUtf8(c.calls)) << c.what;
    }
    EXPECT_EQ(titles.WMPName(), QStringLiteral("Song"));
    EXPECT_EQ(titles.WMPArtist(), QStringLiteral("歌手"));
}

TEST_F(ReceiverServerTest, TrackEndIsToldOnceToTheRegisteredConnectionUntilTurnedOff) {
    RawReceiverClient listener(runtime.socketPath());
    RawReceiverClient other(runtime.socketPath());
    // Any nonzero value registers this connection as the listener; 0x1234 is just such a value.
    ASSERT_EQ(listener.ask(codeOf(Command::TrackEndListener), integerBlock(0x1234)), 1);
    player.reachTrackEnd();
    // Frames keep their order: the notification comes before the next answer.
    ASSERT_EQ(listener.ask(codeOf(Command::IsPlaying)), 1);
    ASSERT_EQ(other.ask(codeOf(Command::IsPlaying)), 1);
    EXPECT_EQ(listener.notifications(), 1);
    EXPECT_EQ(other.notifications(), 0);

    // Data 0 unregisters the connection, and the player's listener is cleared as well.
    ASSERT_EQ(listener.ask(codeOf(Command::TrackEndListener), integerBlock(0)), 1);
    EXPECT_FALSE(player.trackEndListener);
    player.reachTrackEnd();
    ASSERT_EQ(listener.ask(codeOf(Command::IsPlaying)), 1);
    // The count stays at 1, so the second track end was sent to nobody.
    EXPECT_EQ(listener.notifications(), 1);

    // A registered client that leaves is forgotten.
    {
        RawReceiverClient leaving(runtime.socketPath());
        ASSERT_EQ(leaving.ask(codeOf(Command::TrackEndListener), integerBlock(1)), 1);
        EXPECT_TRUE(player.trackEndListener);
    }
    // Once the leaving client's socket closes, its registration must go and only listener and
    // other stay connected.
    EXPECT_TRUE(waitUntil([&] { return !player.trackEndListener && server.connectionCount() == 2; }));
}

TEST_F(ReceiverServerTest, BrokenFramesEndTheirConnectionAndNothingElse) {
    // The fixed seed makes the garbage bytes the same on every run.
    std::mt19937 random(17);
    QByteArray garbage(4096, '\0');
    for (char& byte : garbage)
        byte = static_cast<char>(random());
    // The first four bytes of a Play frame are followed by an integer block claiming 100 MiB.
    const QByteArray hugeLength = frame(codeOf(Command::Play)).left(4) + integerBlock(100 * 1024 * 1024);

    // Too large a length must end the connection at once: there the wait for the rest of the frame
    // outlasts the test's own wait.
    constexpr std::chrono::milliseconds kShortWait{300};
    // The oversized cases get a frame time-out twice the test's own wait, so closedByPeer can
    // succeed there only if the length itself is refused at once. The short cases rely on a 300 ms
    // time-out instead.
    constexpr std::chrono::milliseconds kLongerThanTheTest = 2 * kWaitTimeout;
    struct Case {
        const char* what;
        QByteArray bytes;
        std::chrono::milliseconds frameTimeout;
    };
    const Case cases[] = {
        {"a length of 100 MB", hugeLength, kLongerThanTheTest},
        {"one byte more than the largest block",
         frame(codeOf(Command::OpenFile)).left(4) + integerBlock(receiver::kMaxDataBytes + 1),
         kLongerThanTheTest},
        {"a frame cut short", frame(codeOf(Command::OpenFile), "/music/a.mp3").left(11), kShortWait},
        {"half a header", frame(codeOf(Command::Play)).left(5), kShortWait},
        {"garbage", garbage, kShortWait},
    };
    for (const Case& c : cases) {
        // The time-out is set before the client connects, so this connection is held to it.
        server.setFrameTimeout(c.frameTimeout);
        RawReceiverClient client(runtime.socketPath());
        ASSERT_TRUE(client.send(c.bytes)) << c.what;
        EXPECT_TRUE(client.closedByPeer()) << c.what;
        // The first two cases carry Play's or OpenFile's code, and nothing of them may reach the
        // player.
        EXPECT_FALSE(player.calls.contains(QStringLiteral("Play"))) << c.what;
        // The receiver goes on serving.
        RawReceiverClient next(runtime.socketPath());
        EXPECT_EQ(next.ask(codeOf(Command::GetVolume)), RecordingPlayer::kVolume) << c.what;
    }
}

TEST_F(ReceiverServerTest, AClientThatNeverReadsItsAnswersIsLetGo) {
    RawReceiverClient client(runtime.socketPath());
    // The test waits until the connection is accepted, so a later count of 0 means it was dropped,
    // not that it never arrived.
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    // Far more answers than the socket's buffers and the receiver's allowance hold together.
    QByteArray commands;
    // 100,000 GetVolume frames produce answers the client never reads.
    for (int i = 0; i < 100000; ++i)
        commands += frame(codeOf(Command::GetVolume));
    client.send(commands);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(ReceiverServerTest, AnotherUsersProcessIsClosedBeforeItsCommandRuns) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a forked child would blind ThreadSanitizer";
#endif
    // Only root can switch to another user in the child.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user; PeerCredentialsTest covers the check";
    // Let another user reach the socket, so that only the receiver's own check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.socketPath()).constData(), 0666), 0);
    // The path and frame are prepared before the fork, so the child needs no library work beyond
    // system calls.
    const QByteArray path = QFile::encodeName(runtime.socketPath());
    const QByteArray command = frame(codeOf(Command::Play));

    // The child only makes system calls: 0 when the receiver closed without a word, 1 when it
    // answered, 2 when the child could not connect as the other user, 3 when nothing happened.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Groups are dropped first and the user id is changed last, because after setuid the
        // process may no longer change its groups or group id.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy includes the terminating zero byte.
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        ::send(socket, command.constData(), static_cast<std::size_t>(command.size()), MSG_NOSIGNAL);
        // The 10-second receive time-out makes the child exit with 3, instead of hanging, if the
        // receiver neither answers nor closes.
        const timeval timeout{10, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char answer[16];
        const ssize_t got = ::recv(socket, answer, sizeof answer, 0);
        // Closed with the command unread: the kernel reports a reset rather than an end.
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            ::_exit(0);
        ::_exit(got > 0 ? 1 : 3);
    }
    int status = -1;
    // The child is polled with WNOHANG inside waitUntil, so a stuck child fails the test instead
    // of blocking it.
    EXPECT_TRUE(waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The command never ran, and the refused connection is no longer counted.
    EXPECT_TRUE(player.calls.isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(ReceiverSocketTest, ASecondProgramLeavesTheFirstOneItsSocket) {
    PrivateRuntimeFolder runtime;
    RecordingPlayer player;
    {
        // No notice callback is needed here, so an empty one is passed.
        ReceiverServer first(player, {});
        ASSERT_EQ(first.start(), ReceiverServer::State::Listening);
        {
            ReceiverServer second(player, {});
            // The second start finds a live listener, reports InUse with a reason, and must leave
            // the first one's socket working.
            EXPECT_EQ(second.start(), ReceiverServer::State::InUse);
            EXPECT_FALSE(second.problem().isEmpty());
        }
        RawReceiverClient client(runtime.socketPath());
        EXPECT_EQ(client.ask(codeOf(Command::GetVolume)), RecordingPlayer::kVolume);
    }
    // Destroying the first server removes its socket file.
    EXPECT_FALSE(QFile::exists(runtime.socketPath())) << "the socket goes with its program";
}

TEST(ReceiverSocketTest, ASocketLeftByADeadProgramIsTakenOver) {
    PrivateRuntimeFolder runtime;
    {
        // What a program that died leaves: a bound socket file nobody listens on.
        const UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(runtime.socketPath());
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        // The socket is closed at the end of this scope, which leaves a bound socket file with no
        // listener.
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    RecordingPlayer player;
    ReceiverServer server(player, {});
    // start must replace the stale file and listen instead of reporting InUse.
    ASSERT_EQ(server.start(), ReceiverServer::State::Listening) << server.problem().toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.socketPath()).constData(), &status), 0);
    // The new socket file allows reading and writing to its owner only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    RawReceiverClient client(runtime.socketPath());
    EXPECT_EQ(client.ask(codeOf(Command::GetVolume)), RecordingPlayer::kVolume);
}

} // namespace
