// Title updates of a real broadcast: the session goes on air to the private Icecast server with the
// rig's tone, and each form of the update request changes the title that the server shows. While
// the broadcast is not on air, or goes to the offline test, no request leaves at all.
#include "services/titles/TitleSender.h"
#include "audio/AudioRuntime.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "rig/IcecastRig.h"
#include "services/offline/OfflineMode.h"
#include "session/BroadcastSession.h"
#include "support/BroadcastRigFixture.h"
#include "support/LocalHttpServer.h"
#include "support/SessionHarness.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::IcecastRig;
using velmaru::test::LocalHttpServer;
using velmaru::test::waitUntil;
using State = BroadcastSession::State;

namespace {

class TitleSenderTest : public velmaru::test::BroadcastRigFixture {
protected:
    void SetUp() override {
        BroadcastRigFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        harness.build([](const SessionPrompt&) { return true; }); // the rig's tone keeps the stream flowing
        if (HasFatalFailure())
            return;
        sender = std::make_unique<TitleSender>(*session, [this] { return TitleUpdate{title, updateFields}; });
        // An offline start goes to the local test servers, as the main window's offline window runs them.
        QObject::connect(session.get(), &BroadcastSession::offlineModeStarting, [this] {
            offlineServers =
                std::make_unique<OfflineMode>(nullptr, [s = session.get()] { return s->oggHeaderPages(); });
        });
        QObject::connect(session.get(), &BroadcastSession::offlineModeEnded,
                         [this] { offlineServers.reset(); });

        SessionFields& f = inputs.fields;
        f.DServer = QStringLiteral("127.0.0.1");
        f.DPort = icecast->port();
        f.DPassword = QString::fromLatin1(IcecastRig::kSourcePassword);
        f.DTitle = QStringLiteral("titles");
        inputs.stream.engine = StreamChoice::Engine::ACM; // in-process MP3
        inputs.stream.acmSelected = session->acmDefaultProfile();
    }

    // The offline servers read the session: after it, before the runtime.
    void TearDown() override {
        sender.reset();
        session.reset();
        offlineServers.reset();
    }

    bool goOnAir(int serverType, const QString& mount, bool offline = false) {
        inputs.fields.DType = serverType;
        inputs.fields.DMount = mount;
        inputs.offline = offline;
        updateFields = inputs.fields;
        session->start();
        return waitUntil([&] { return session->onAir(); }, 10s);
    }

    // One update, waited for until the worker has ended.
    void sendAndWait() {
        bool sent = false;
        const QMetaObject::Connection watch =
            QObject::connect(sender.get(), &TitleSender::sent, [&] { sent = true; });
        sender->SendMeta();
        EXPECT_TRUE(waitUntil([&] { return sent; }, 10s));
        QObject::disconnect(watch);
    }

    test::SessionHarness harness;
    std::unique_ptr<AudioRuntime>& runtime = harness.runtime;
    std::unique_ptr<BroadcastSession>& session = harness.session;
    BroadcastInputs& inputs = harness.inputs;
    std::unique_ptr<TitleSender> sender;
    std::unique_ptr<OfflineMode> offlineServers;
    SessionFields updateFields; // where the update goes: the broadcast's server unless a test says
    QString title;
};

struct ServerCase {
    const char* what;
    int serverType;
    bool utf8;
    const char* mount; // as status-json.xsl lists it
};

// How ctest shows a case: stable from run to run, unlike the bytes of the struct.
void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.what;
}

class TitleOnServer : public TitleSenderTest, public ::testing::WithParamInterface<ServerCase> {};

} // namespace

TEST_P(TitleOnServer, AChangedTitleReachesTheServer) {
    const ServerCase c = GetParam();
    inputs.fields.Utf8Mode = c.utf8;
    const QString mount = QString::fromLatin1(c.mount);
    ASSERT_TRUE(goOnAir(c.serverType, mount)) << icecast->log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return icecast->findMount(mount).has_value(); }, 10s));

    // Japanese, spaces, and the characters that would end a query value; the case's name makes it
    // a title the mount has not had before.
    title = QStringLiteral("深夜のラジオ ～ A&B + C#1 100% ") + QString::fromLatin1(c.what);
    sendAndWait();
    // The server shows a new title once the next stream block has come.
    QString shown;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto found = icecast->findMount(mount);
            shown = found ? found->Title : QString();
            return shown == title;
        },
        10s))
        << shown.toStdString() << "\n"
        << icecast->log().toStdString();
    session->stop();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TitleOnServer,
    ::testing::Values(ServerCase{"IcecastUtf8", ServerTypeIcecast, true, IcecastRig::kUtf8Mount},
                      ServerCase{"IcecastCp932", ServerTypeIcecast, false, IcecastRig::kCp932Mount},
                      ServerCase{"Shoutcast", ServerTypeShoutcast, true, IcecastRig::kShoutcastMount}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(TitleSenderTest, NoRequestLeavesUnlessOnAirForReal) {
    LocalHttpServer server([](const auto&) { return velmaru::test::HttpResponse{}; });
    const auto updateToLocalServer = [&] {
        updateFields.DServer = QStringLiteral("127.0.0.1");
        updateFields.DPort = server.port();
    };
    const auto requestsAfterSend = [&] {
        sender->SendMeta();
        // Nothing starts, or the worker ends after the one request.
        EXPECT_TRUE(waitUntil([&] { return !sender->running(); }, 10s));
        return server.requests().size();
    };

    // Not on air: nothing.
    updateToLocalServer();
    EXPECT_EQ(requestsAfterSend(), 0);

    // In the offline test: nothing.
    ASSERT_TRUE(goOnAir(ServerTypeIcecast, QStringLiteral("/offline"), true));
    ASSERT_TRUE(session->offlineMode());
    updateToLocalServer();
    EXPECT_EQ(requestsAfterSend(), 0);
    session->stop();
    ASSERT_TRUE(waitUntil([&] { return session->state() == State::Idle; }, 10s));

    // On air for real: the one request.
    ASSERT_TRUE(goOnAir(ServerTypeIcecast, QStringLiteral("/real")));
    updateToLocalServer();
    title = QStringLiteral("t");
    EXPECT_EQ(requestsAfterSend(), 1);
    session->stop();
}

// An update asked for while one is under way is dropped, not queued: a slow server hears the one
// under way and then the next one asked for after it has ended, nothing in between.
TEST_F(TitleSenderTest, AnUpdateAskedForWhileOneIsUnderWayIsDropped) {
    std::atomic<bool> answerNow{false};
    LocalHttpServer server([&](const auto&) {
        // Slow: each answer waits until the test lets it go.
        waitUntil([&] { return answerNow.load(); }, velmaru::test::kWaitTimeout,
                  velmaru::test::WhileWaiting::HoldEvents);
        return velmaru::test::HttpResponse{};
    });
    ASSERT_TRUE(goOnAir(ServerTypeIcecast, QStringLiteral("/busy")));
    updateFields.DServer = QStringLiteral("127.0.0.1");
    updateFields.DPort = server.port();

    title = QStringLiteral("first-title");
    sender->SendMeta();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    title = QStringLiteral("second-title");
    sender->SendMeta();
    answerNow = true;
    ASSERT_TRUE(waitUntil([&] { return !sender->running(); }));

    title = QStringLiteral("third-title");
    sender->SendMeta();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 2 && !sender->running(); }));
    const QList<velmaru::test::HttpRequestSeen> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].target.contains("song=first-title")) << requests[0].target.toStdString();
    EXPECT_TRUE(requests[1].target.contains("song=third-title")) << requests[1].target.toStdString();
    session->stop();
}
