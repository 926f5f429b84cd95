// Window titles of other programs on a private X server (Xvfb) that the test starts itself: a window
// made with Xlib as Winamp's main window, found by its class on a worker; a crowded desktop, walked
// from the top down to a bound, and a walk whose owner goes away.
#include "services/titles/X11WindowTitles.h"
#include "services/titles/MetaSources.h"
#include "support/StopProcess.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <memory>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::waitUntil;

namespace {

class X11WindowTitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the X server, a child process, would blind ThreadSanitizer";
#endif
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The server picks a free display itself and names it on standard output.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("320x240x24")});
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return server.canReadLine(); }, 10s))
            << server.readAllStandardError().toStdString();
        display = ':' + server.readLine().trimmed();
        xlib.reset(XOpenDisplay(display.constData()));
        ASSERT_TRUE(xlib) << display.toStdString();
    }

    void TearDown() override {
        xlib.reset();
        velmaru::test::stopProcess(server);
    }

    // A mapped top-level window with that WM_CLASS (instance and class) and title.
    void makeWindow(const char* instance, const char* windowClass, const char* title) {
        Display* d = xlib.get();
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 50, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        XSetClassHint(d, window, &hint);
        XStoreName(d, window, title);
        XMapWindow(d, window);
        XSync(d, False);
    }

    // `count` unmapped top-level windows of class "Filler", above every window made before.
    void makeFillers(int count) {
        Display* d = xlib.get();
        XClassHint hint{const_cast<char*>("filler"), const_cast<char*>("Filler")};
        for (int i = 0; i < count; ++i)
            XSetClassHint(d, XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0), &hint);
        XSync(d, False);
    }

    // The title a source brings: the first ask starts the lookup, the ask after its arrival answers.
    static QString lookedUp(MetaSources& sources, MetaSource source) {
        int arrivals = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&sources, &MetaSources::arrived, [&] { ++arrivals; });
        EXPECT_EQ(sources.GetMetaInfo(source, QStringLiteral("box")), QStringLiteral("box"));
        EXPECT_TRUE(waitUntil([&] { return arrivals == 1; }, 10s));
        QObject::disconnect(counting);
        return sources.GetMetaInfo(source, QStringLiteral("box"));
    }

    struct CloseDisplay {
        void operator()(Display* d) const { XCloseDisplay(d); }
    };

    QProcess server;
    QByteArray display;
    std::unique_ptr<Display, CloseDisplay> xlib;
};

} // namespace

TEST_F(X11WindowTitlesTest, WinampAndWindowClassSourcesReadTheWindowTitle) {
    makeWindow("other", "Other", "Not this one");
    makeWindow("winamp v1.x", "Winamp v1.x", "12. Artist - Song - Winamp [Stopped]");
    makeWindow("mpv", "Mpv", "song.mp3 - mpv");

    MetaSources sources;
    sources.setWindowTitleOf(
        [titles = X11WindowTitles(display)](const QString& windowClass, const CancelToken& cancel) {
            return titles.titleOf(windowClass, cancel);
        });
    EXPECT_EQ(lookedUp(sources, MetaSource::Winamp), QStringLiteral("Artist - Song"));

    // The custom source's class matches either part of WM_CLASS, ignoring case.
    for (const char* windowClass : {"mpv", "MPV", "Mpv"}) {
        sources.setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QString::fromLatin1(windowClass)});
        EXPECT_EQ(lookedUp(sources, MetaSource::Custom), QStringLiteral("song.mp3 - mpv")) << windowClass;
    }
    sources.setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QStringLiteral("absent")});
    EXPECT_EQ(lookedUp(sources, MetaSource::Custom), QString());

    // Without a display every title is missing.
    EXPECT_EQ(X11WindowTitles(QByteArray()).titleOf(QStringLiteral("mpv"), CancelToken()), std::nullopt);
}

TEST_F(X11WindowTitlesTest, ACrowdedDesktopIsWalkedFromTheTopDownTo8192Windows) {
    makeWindow("deep", "Deep", "below the crowd");
    makeFillers(8191);
    const X11WindowTitles titles(display);
    EXPECT_EQ(titles.titleOf(QStringLiteral("deep"), CancelToken()), QStringLiteral("below the crowd"));
    // A cancelled walk finds nothing.
    CancelToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(titles.titleOf(QStringLiteral("deep"), cancelled), std::nullopt);
    // One window more, and the deepest is out of reach.
    makeFillers(1);
    EXPECT_EQ(titles.titleOf(QStringLiteral("deep"), CancelToken()), std::nullopt);
}

TEST_F(X11WindowTitlesTest, SourcesDestroyedDuringAWalkEndItAndGo) {
    makeWindow("deep", "Deep", "below the crowd");
    makeFillers(5000);
    struct Walk {
        std::atomic<bool> started = false;
        std::atomic<bool> ended = false;
    };
    for (int round = 0; round < 5; ++round) {
        const auto walk = std::make_shared<Walk>();
        auto sources = std::make_unique<MetaSources>();
        sources->setWindowTitleOf(
            [walk, titles = X11WindowTitles(display)](const QString& windowClass, const CancelToken& cancel) {
                walk->started = true;
                const std::optional<QString> title = titles.titleOf(windowClass, cancel);
                walk->ended = true;
                return title;
            });
        sources->setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QStringLiteral("deep")});
        sources->GetMetaInfo(MetaSource::Custom, {});
        ASSERT_TRUE(waitUntil([&] { return walk->started.load(); }, 10s));
        // The walk sees its token cancelled, and the sources go only once it has ended; the
        // sanitizers see to it that nothing of theirs is touched afterwards.
        sources.reset();
        EXPECT_TRUE(walk->ended);
    }
}
