/*
 * Tests velmaru-ctl from start to finish by running the built program as a child process while
 * something on the test's own thread answers it: a real ReceiverServer over a RecordingPlayer, or
 * a bare socket that replies with bad or missing answers. runVelmaruCtl starts the child, runs an
 * optional callback while the child lives, then polls until it exits so that the receiver keeps
 * serving in the meantime. The base fixture skips under ThreadSanitizer.
 * VelmaruCtlWithReceiverTest adds a private XDG_RUNTIME_DIR, the player and a listening server
 * whose notices go into a list. The exit codes checked are 0 for success, 1 for no receiver or a
 * bad answer, 2 for wrong usage and 3 for a wait-end that timed out.
 */
#include "services/control/ReceiverServer.h"
#include "services/control/ReceiverTestSupport.h"
#include "support/WaveFile.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

using namespace velmaru;
using namespace velmaru::test;
using receiver::Command;

namespace {

// The default of -1 with empty texts is what runVelmaruCtl returns when the child failed to start,
// ran past the wait or did not exit normally.
struct CtlResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built velmaru-ctl while the receiver, on this thread, keeps serving.
CtlResult runVelmaruCtl(const QStringList& arguments, const QString& workingFolder = {},
                        const std::function<void()>& meanwhile = {}) {
    QProcess process;
    process.setProgram(QStringLiteral(VELMARU_PROGRAM_DIR "/velmaru-ctl"));
    process.setArguments(arguments);
    // Relative arguments resolve against this folder, so "open song.mp3" run in the runtime folder
    // reaches the player as an absolute path inside it.
    process.setWorkingDirectory(workingFolder);
    process.start();
    if (!process.waitForStarted(5000))
        return {};
    // The callback runs after the start and before the wait, so it can serve a socket or fire an
    // event while the child is blocked on it. An ASSERT inside it only returns from the callback.
    if (meanwhile)
        meanwhile();
    // Polling instead of waitForFinished lets the receiver on this thread answer the child. On
    // timeout the child is killed and reaped so that it does not outlive the test, and the empty
    // result is returned.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    // A crash counts as -1. Both output streams are read in one go, only after the child has
    // ended.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class VelmaruCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "velmaru-ctl, a child process, would blind ThreadSanitizer";
#endif
    }
};

// With only the private runtime folder and nothing listening in it, velmaru-ctl finds no receiver
// and must exit 1 with a message.
TEST_F(VelmaruCtlTest, SaysSoWhenTheProgramIsNotRunning) {
    const PrivateRuntimeFolder runtime;
    const CtlResult result = runVelmaruCtl({QStringLiteral("play")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("not running"))) << result.err.toStdString();
}

TEST_F(VelmaruCtlTest, WrongUsageIsToldBeforeAnythingIsSent) {
    const PrivateRuntimeFolder runtime;
    // No receiver runs here, so a program that tried to connect would exit 1. Exit 2 therefore
    // shows that each of these is rejected first: a missing or unknown command, a missing or
    // non-numeric seek target, a number that does not fit 32 bits, an argument left over, and a
    // negative wait.
    const QStringList usages[] = {
        {},
        {QStringLiteral("fly")},
        {QStringLiteral("seek")},
        {QStringLiteral("seek"), QStringLiteral("ten")},
        {QStringLiteral("seek"), QStringLiteral("99999999999")},
        {QStringLiteral("play"), QStringLiteral("now")},
        {QStringLiteral("wait-end"), QStringLiteral("-1")},
    };
    for (const QStringList& arguments : usages) {
        const CtlResult result = runVelmaruCtl(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("usage"))) << result.err.toStdString();
    }
}

class VelmaruCtlWithReceiverTest : public VelmaruCtlTest {
protected:
    void SetUp() override {
        VelmaruCtlTest::SetUp();
        // GTEST_SKIP in the base SetUp only leaves that function, so this check is what stops the
        // server from starting in a skipped run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(runtime.valid());
        ASSERT_EQ(server.start(), ReceiverServer::State::Listening) << server.problem().toStdString();
    }

    // The declaration order matters. The player and notices are built before the server, which
    // holds a reference to the one and appends to the other, and both are destroyed after it.
    PrivateRuntimeFolder runtime;
    RecordingPlayer player;
    QStringList notices;
    ReceiverServer server{player, [this](const QString& text) { notices << text; }};
};

TEST_F(VelmaruCtlWithReceiverTest, EveryCommandReachesThePlayer) {
    // The file holds three seconds of silent 44.1 kHz stereo: 3 × 44100 frames × 2 channels of
    // samples. That is why "tags" must print 3. The space in the name checks that the argument is
    // passed through whole.
    const QString wave = runtime.path() + QStringLiteral("/three seconds.wav");
    ASSERT_TRUE(writeWave(wave, std::vector<std::int16_t>(3 * 44100 * 2)));
    struct Case {
        QStringList arguments;
        QString out;
        QStringList calls;
    };
    // The expected output comes from RecordingPlayer's constants: pos prints kPosition cut to 32
    // bits (-2) and len prints 5. For seconds, 88200 bytes / 176400 gives 0.5. The notice "a\0b"
    // is an actual backslash, zero and b, and must arrive unchanged, with no escape decoding.
    const Case cases[] = {
        {{QStringLiteral("open"), QStringLiteral("song.mp3")},
         {},
         {QStringLiteral("OpenFile(%1/song.mp3)").arg(runtime.path())}},
        {{QStringLiteral("play")}, {}, {QStringLiteral("Play")}},
        {{QStringLiteral("stop")}, {}, {QStringLiteral("Stop")}},
        {{QStringLiteral("rewind")}, {}, {QStringLiteral("Rewind")}},
        {{QStringLiteral("pos")}, QStringLiteral("-2\n"), {}},
        {{QStringLiteral("seek"), QStringLiteral("4410")}, {}, {QStringLiteral("SetPosition(4410)")}},
        {{QStringLiteral("len")}, QStringLiteral("5\n"), {}},
        {{QStringLiteral("seconds"), QStringLiteral("88200")}, QStringLiteral("0.5\n"), {}},
        {{QStringLiteral("volume")}, QStringLiteral("-7\n"), {}},
        {{QStringLiteral("volume"), QStringLiteral("-12")}, {}, {QStringLiteral("SetVolume(-12)")}},
        {{QStringLiteral("playing")}, QStringLiteral("yes\n"), {}},
        {{QStringLiteral("tags"), QStringLiteral("three seconds.wav")}, QStringLiteral("3\n"), {}},
        {{QStringLiteral("notice"), QStringLiteral("a\\0b")}, {}, {}},
    };
    for (const Case& c : cases) {
        // Clearing the calls each round means each command is checked against only the calls it
        // made itself.
        player.calls.clear();
        const CtlResult result = runVelmaruCtl(c.arguments, runtime.path());
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err.toStdString();
        EXPECT_EQ(result.out, c.out) << what;
        EXPECT_EQ(player.calls, c.calls) << what;
    }
    // The notice reaches the notice callback and not the player, which is why its case expects no
    // calls.
    EXPECT_EQ(notices, QStringList{QStringLiteral("a\\0b")});
}

TEST_F(VelmaruCtlWithReceiverTest, WaitEndReturnsWhenTheTrackEndsOrItsTimeIsUp) {
    // The callback waits until a track-end listener has been set on the player before firing it,
    // so the track end is not signalled too early. Ending the track this way must let wait-end
    // exit 0.
    const CtlResult ended = runVelmaruCtl({QStringLiteral("wait-end"), QStringLiteral("60")}, {}, [&] {
        ASSERT_TRUE(waitUntil([&] { return bool(player.trackEndListener); }));
        player.reachTrackEnd();
    });
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();

    // With no track end, a limit of one second must run out and give exit 3 with a message.
    const CtlResult timedOut = runVelmaruCtl({QStringLiteral("wait-end"), QStringLiteral("1")});
    EXPECT_EQ(timedOut.exitCode, 3);
    EXPECT_FALSE(timedOut.err.isEmpty());
}

// A stand-in at the socket's place that reads one command and replies as told.
TEST_F(VelmaruCtlTest, ABadOrMissingAnswerIsAnError) {
    const PrivateRuntimeFolder runtime;
    // The listener is bound at the socket path velmaru-ctl looks for inside the private runtime
    // folder. It is non-blocking, so the accept below can be polled while the child starts.
    const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(runtime.socketPath());
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);

    // There are three ways to fail: an answer under the identifier one past GetPosition, a frame
    // with the right identifier but the 4-byte data "four" in place of an answer, and no reply at
    // all. In the last case the connection closes when client goes out of scope at the end of the
    // callback.
    const auto wrongAnswer = receiver::encodeAnswer(codeOf(Command::GetPosition) + 1, 5);
    const QByteArray replies[] = {
        QByteArray(reinterpret_cast<const char*>(wrongAnswer.data()), qsizetype(wrongAnswer.size())),
        frame(codeOf(Command::GetPosition), "four"),
        {}, // closed without an answer
    };
    for (const QByteArray& reply : replies) {
        const CtlResult result = runVelmaruCtl({QStringLiteral("pos")}, {}, [&] {
            UniqueFd client;
            ASSERT_TRUE(waitUntil([&] {
                client.reset(::accept(listener.get(), nullptr, nullptr));
                return client.valid();
            }));
            // Only a header's worth is read, and any byte arriving counts, since the wait is only
            // for the command to have been sent before replying.
            char command[receiver::kHeaderBytes];
            ASSERT_TRUE(
                waitUntil([&] { return ::recv(client.get(), command, sizeof command, MSG_DONTWAIT) > 0; }));
            // For the empty reply, send writes 0 bytes and returns 0, which equals its size, so
            // the check holds in every case.
            ASSERT_EQ(::send(client.get(), reply.constData(), static_cast<std::size_t>(reply.size()), 0),
                      reply.size());
        });
        // Each bad reply must give exit 1, nothing on stdout and a message on stderr.
        EXPECT_EQ(result.exitCode, 1) << reply.toHex().toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
}

} // namespace
