// Window titles of other programs on a private X server (Xvfb) that the test starts itself: a window
// made with Xlib as Winamp's main window, found by its class.
#include "services/X11WindowTitles.h"
#include "services/MetaSources.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
        server.terminate();
        if (!server.waitForFinished(3000)) {
            server.kill();
            server.waitForFinished(3000);
        }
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
    const X11WindowTitles titles(display);
    sources.setWindowTitleOf([&](const QString& windowClass) { return titles.titleOf(windowClass); });
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Winamp, {}), QStringLiteral("Artist - Song"));

    // The custom source's class matches either part of WM_CLASS, ignoring case.
    for (const char* windowClass : {"mpv", "MPV", "Mpv"}) {
        sources.setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QString::fromLatin1(windowClass)});
        EXPECT_EQ(sources.GetMetaInfo(MetaSource::Custom, {}), QStringLiteral("song.mp3 - mpv"))
            << windowClass;
    }
    sources.setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QStringLiteral("absent")});
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Custom, {}), QString());

    // Without a display every title is missing.
    EXPECT_EQ(X11WindowTitles(QByteArray()).titleOf(QStringLiteral("mpv")), std::nullopt);
}
