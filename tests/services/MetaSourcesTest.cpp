// GetMetaInfo for the sources that need no desktop: the internal player's tags, iTunes and the manual
// source, and the custom source's URL, fetched in the background at seconds 0 and 30 only.
#include "services/MetaSources.h"
#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::HttpResponse;
using velmaru::test::LocalHttpServer;
using velmaru::test::waitUntil;

// The internal source gives nothing until setLoadedStreamTags supplies a tag provider. After that
// it gives "artist - name" and ignores the box text. ITunes and Manual return empty here even when
// the box has text.
TEST(MetaSources, TheInternalPlayerGivesArtistAndNameWhileAStreamIsLoaded) {
    MetaSources sources;
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Internal, QStringLiteral("box")), QString());
    sources.setLoadedStreamTags([] { return StreamTags{QStringLiteral("歌手"), QStringLiteral("曲名")}; });
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Internal, {}), QStringLiteral("歌手 - 曲名"));
    for (const MetaSource nothing : {MetaSource::ITunes, MetaSource::Manual})
        EXPECT_EQ(sources.GetMetaInfo(nothing, QStringLiteral("box")), QString());
}

TEST(MetaSources, TheCustomUrlIsFetchedAtSecondsZeroAndThirtyAndArrivesAtOnce) {
    std::atomic<int> served = 0;
    LocalHttpServer server([&](const auto&) {
        HttpResponse response;
        // served counts fetches, and each body carries its number, so every arrival shows which
        // fetch produced it.
        response.body = "曲 " + QByteArray::number(++served) + "\r\n";
        return response;
    });
    // The time starts at second 29, so the first call triggers no fetch.
    QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:29"), Qt::ISODate);
    MetaSources sources;
    // The injected clock lets the test choose the second that decides whether a fetch starts.
    sources.setClock([&] { return now; });
    sources.setCustom({CustomMetaSource::Kind::Url,
                       QStringLiteral("http://127.0.0.1:%1/now playing.txt").arg(server.port()),
                       {},
                       {}});
    int arrivals = 0;
    QObject::connect(&sources, &MetaSources::arrived, [&] { ++arrivals; });
    const auto ask = [&](const char* at, const QString& box) {
        now.setTime(QTime::fromString(QString::fromLatin1(at)));
        return sources.GetMetaInfo(MetaSource::Custom, box);
    };

    // Between fetches the title box keeps its text.
    EXPECT_EQ(ask("12:00:29", QStringLiteral("typed")), QStringLiteral("typed"));
    // At second 30 a fetch starts in the background, but this call still returns the box text
    // unchanged.
    EXPECT_EQ(ask("12:00:30", QStringLiteral("typed")), QStringLiteral("typed"));
    ASSERT_TRUE(waitUntil([&] { return arrivals == 1; }, 10s));
    // After the arrived signal the fetched text is returned exactly as served, including its CR
    // LF.
    EXPECT_EQ(ask("12:00:30", QStringLiteral("typed")), QStringLiteral("曲 1\r\n"));
    // At second 31 no new fetch starts, so the server has still seen only one request.
    EXPECT_EQ(ask("12:00:31", QStringLiteral("曲 1\r\n")), QStringLiteral("曲 1\r\n"));
    EXPECT_EQ(server.requests().size(), 1);
    // The space in the configured path reaches the server percent-encoded.
    EXPECT_EQ(server.requests().value(0).target, "/now%20playing.txt");

    // While the dialog is open the source has nothing; the next fetch brings the text back.
    sources.setCustomDialogOpen(true);
    // While the dialog is open, the box text is dropped and an empty string is returned.
    EXPECT_EQ(ask("12:00:45", QStringLiteral("曲 1\r\n")), QString());
    sources.setCustomDialogOpen(false);
    EXPECT_EQ(ask("12:00:50", QString()), QString());
    // Second 0 of the next minute starts the second fetch.
    ask("12:01:00", QString());
    ASSERT_TRUE(waitUntil([&] { return arrivals == 2; }, 10s));
    EXPECT_EQ(ask("12:01:00", QString()), QStringLiteral("曲 2\r\n"));
    EXPECT_EQ(server.requests().size(), 2);
}
