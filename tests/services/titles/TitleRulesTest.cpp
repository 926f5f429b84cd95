// The pure rules of song titles: the Winamp window title, the media players' now-playing notice
// and the two forms of the update request.
#include "net/SourceRequest.h"
#include "services/titles/NowPlayingNotice.h"
#include "services/titles/TitleUpdateRequest.h"
#include "services/titles/WinampTitle.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(WinampTitle, KeepsTheSongBeforeTheLastWinampWithoutThePlaylistNumber) {
    const struct {
        const char* windowTitle;
        const char* song;
    } cases[] = {
        {"12. Artist - Song - Winamp", "Artist - Song"},
        {"12. Artist - Song - Winamp [Stopped]", "Artist - Song"},
        {"Artist - Song - Winamp", "Artist - Song"},
        {"Artist - Song", ""},
        {"1. Intro - Winamp - Winamp", "Intro - Winamp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winampSongTitle(QString::fromUtf8(c.windowTitle)), QString::fromUtf8(c.song))
            << c.windowTitle;
}

TEST(NowPlayingNotice, TakesFieldsFourAndFiveOfSevenOrMore) {
    const struct {
        const char* notice;
        std::optional<NowPlaying> track;
    } cases[] = {
        {R"(\0Music\01\0{0} - {1}\0Song\0Singer\0Album\0)",
         NowPlaying{QStringLiteral("Song"), QStringLiteral("Singer")}},
        {R"(a\0b\0c\0d\0Name\0Artist\0g)", NowPlaying{QStringLiteral("Name"), QStringLiteral("Artist")}},
        {R"(a\0b\0c\0d\0Name\0Artist)", std::nullopt}, // exactly 6 fields
        {R"(\0\0\0\0\0\0)", NowPlaying{}},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNowPlayingNotice(QString::fromUtf8(c.notice)), c.track) << c.notice;
    // The notice ends at a real NUL.
    EXPECT_EQ(
        parseNowPlayingNotice(QStringLiteral("a\\0b\\0c\\0d\\0Name") + QChar(0) + QStringLiteral("\\0A\\0g")),
        std::nullopt);
}

TEST(TitleUpdateRequest, BothFormsEncodeEveryValue) {
    const auto fields = [](int type, bool utf8, const char* password, const char* server = "radio.example") {
        SessionFields f;
        f.DServer = QString::fromUtf8(server);
        f.DPort = 8000;
        f.DPassword = QString::fromUtf8(password);
        f.DType = type;
        f.DMount = QStringLiteral("/live");
        f.Utf8Mode = utf8;
        return f;
    };
    const QByteArray icecast =
        "http://radio.example:8000/admin/metadata?pass=pw&mount=/live&mode=updinfo&song=";
    const QByteArray shoutcast = "http://radio.example:8000/admin.cgi?pass=pw&id=admin&mode=updinfo&song=";
    const struct {
        const char* what;
        SessionFields fields;
        const char* title;
        QByteArray url;
    } cases[] = {
        {"space and slash", fields(ServerTypeIcecast, false, "pw"), "a b/c", icecast + "a+b%2fc"},
        {"Shift-JIS: two escapes", fields(ServerTypeIcecast, false, "pw"), "曲", icecast + "%8b%c8"},
        {"UTF-8: three escapes", fields(ServerTypeIcecast, true, "pw"), "曲", icecast + "%e6%9b%b2"},
        {"empty title", fields(ServerTypeIcecast, false, "pw"), "", icecast},
        {"SHOUTcast spaces", fields(ServerTypeShoutcast, false, "pw"), "a b+c", shoutcast + "a%20b%2bc"},
        {"SHOUTcast ignores Charset", fields(ServerTypeShoutcast, true, "pw"), "曲 x",
         shoutcast + "%8b%c8%20x"},
        {"password with & # % and space", fields(ServerTypeIcecast, false, "p&w#1 %"), "t",
         "http://radio.example:8000/admin/metadata?pass=p%26w%231+%25&mount=/live&mode=updinfo&song=t"},
        {"SHOUTcast password", fields(ServerTypeShoutcast, false, "p&w 1"), "t",
         "http://radio.example:8000/admin.cgi?pass=p%26w%201&id=admin&mode=updinfo&song=t"},
        {"IPv6 server", fields(ServerTypeIcecast, false, "pw", "[::1]"), "t",
         "http://[::1]:8000/admin/metadata?pass=pw&mount=/live&mode=updinfo&song=t"},
    };
    for (const auto& c : cases) {
        const HttpGetRequest request = titleUpdateRequest(c.fields, QString::fromUtf8(c.title));
        EXPECT_EQ(request.url, c.url) << c.what;
        // Icecast gets the password with the request itself; SHOUTcast gets no authentication.
        EXPECT_EQ(request.basicAuth.has_value(), c.fields.DType == ServerTypeIcecast) << c.what;
        if (request.basicAuth) {
            EXPECT_EQ(request.basicAuth->user, "source");
            EXPECT_EQ(request.basicAuth->password, c.fields.DPassword.toUtf8()) << c.what;
        }
    }
    // A mount with query characters cannot end the mount value.
    SessionFields odd = fields(ServerTypeIcecast, true, "pw");
    odd.DMount = QStringLiteral("/a&mode=x 曲");
    EXPECT_TRUE(
        titleUpdateRequest(odd, {}).url.contains("&mount=/a%26mode%3dx+%e6%9b%b2&mode=updinfo&song="));
}
