// GetMetaInfo for the sources that need no desktop: the internal player's tags, iTunes and the manual
// source, the custom source's URL, fetched in the background at seconds 0 and 30 only, and its file,
// read in the background once an ask; and the window lookup's worker, seen through its seam.
#include "services/titles/MetaSources.h"
#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::HttpResponse;
using velmaru::test::LocalHttpServer;
using velmaru::test::waitUntil;
using velmaru::test::WhileWaiting;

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
        response.body = "曲 " + QByteArray::number(++served) + "\r\n";
        return response;
    });
    QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:29"), Qt::ISODate);
    MetaSources sources;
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
    EXPECT_EQ(ask("12:00:30", QStringLiteral("typed")), QStringLiteral("typed"));
    ASSERT_TRUE(waitUntil([&] { return arrivals == 1; }, 10s));
    EXPECT_EQ(ask("12:00:30", QStringLiteral("typed")), QStringLiteral("曲 1\r\n"));
    EXPECT_EQ(ask("12:00:31", QStringLiteral("曲 1\r\n")), QStringLiteral("曲 1\r\n"));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().value(0).target, "/now%20playing.txt");

    // While the dialog is open the source has nothing; the next fetch brings the text back.
    sources.setCustomDialogOpen(true);
    EXPECT_EQ(ask("12:00:45", QStringLiteral("曲 1\r\n")), QString());
    sources.setCustomDialogOpen(false);
    EXPECT_EQ(ask("12:00:50", QString()), QString());
    ask("12:01:00", QString());
    ASSERT_TRUE(waitUntil([&] { return arrivals == 2; }, 10s));
    EXPECT_EQ(ask("12:01:00", QString()), QStringLiteral("曲 2\r\n"));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(MetaSources, TheCustomFileIsReadInTheBackgroundAndItsTitleAnswersTheAskAfterItsArrival) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("title.txt"));
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("a\nb");
    MetaSources sources;
    sources.setCustom({CustomMetaSource::Kind::File, {}, path, {}});
    int arrivals = 0;
    QObject::connect(&sources, &MetaSources::arrived, [&] { ++arrivals; });
    const auto ask = [&](const QString& box) { return sources.GetMetaInfo(MetaSource::Custom, box); };

    // The ask that starts a read keeps the box; the ask after the read has come in shows it.
    EXPECT_EQ(ask(QStringLiteral("typed")), QStringLiteral("typed"));
    ASSERT_TRUE(waitUntil([&] { return arrivals == 1; }, 10s));
    EXPECT_EQ(ask(QStringLiteral("typed")), QStringLiteral("a\r\nb\r\n"));

    // A changed file shows one read later.
    write("c");
    EXPECT_EQ(ask(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\r\nb\r\n"));
    ASSERT_TRUE(waitUntil([&] { return arrivals == 2; }, 10s));
    EXPECT_EQ(ask(QStringLiteral("a\r\nb\r\n")), QStringLiteral("c\r\n"));

    // A named pipe in its place gives an empty title, without waiting for a writer.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(ask(QStringLiteral("c\r\n")), QStringLiteral("c\r\n"));
    ASSERT_TRUE(waitUntil([&] { return arrivals == 3; }, 10s));
    EXPECT_EQ(ask(QStringLiteral("c\r\n")), QString());
}

TEST(MetaSources, OneWindowLookupRunsAtATimeAndDestroyingTheSourcesCancelsIt) {
    struct Walk {
        std::atomic<int> started = 0;
        std::atomic<bool> cancelled = false;
    };
    const auto walk = std::make_shared<Walk>();
    {
        MetaSources sources;
        // A walk of a desktop that never ends by itself.
        sources.setWindowTitleOf([walk](const QString&, const CancelToken& cancel) -> std::optional<QString> {
            ++walk->started;
            walk->cancelled = waitUntil([&] { return cancel.cancelled(); }, 10s, WhileWaiting::HoldEvents);
            return std::nullopt;
        });
        sources.setCustom({CustomMetaSource::Kind::WindowClass, {}, {}, QStringLiteral("player")});
        EXPECT_EQ(sources.GetMetaInfo(MetaSource::Custom, QStringLiteral("box")), QStringLiteral("box"));
        ASSERT_TRUE(waitUntil([&] { return walk->started == 1; }, 10s));
        // Asks meanwhile, for this or another window source, keep the box and start nothing.
        EXPECT_EQ(sources.GetMetaInfo(MetaSource::Custom, QStringLiteral("box")), QStringLiteral("box"));
        EXPECT_EQ(sources.GetMetaInfo(MetaSource::Winamp, QStringLiteral("box")), QStringLiteral("box"));
    }
    EXPECT_EQ(walk->started, 1);
    EXPECT_TRUE(walk->cancelled);
}
