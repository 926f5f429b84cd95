// What a hostile directory could send as its lists: each parser keeps to its bounds whatever the
// text's size and shape, and stops when its token is cancelled.
#include "core/TextCodec.h"
#include "services/HttpGet.h"
#include "services/listeners/DirectoryRequests.h"
#include "services/listeners/ServerList.h"
#include "services/listeners/StatisticsList.h"
#include "support/Deflate.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace velmaru;

namespace {

// OwnLines ends with a line break, so a record made only of it splits into five fields, the last
// one empty. This is the 5 the cases expect.
const BroadcastIdentity Own{QStringLiteral("std1.tonra.example"), 8000, QStringLiteral("/live")};
const QString OwnLines = QStringLiteral("srv=std1.tonra.example\nprt=8000\nmnt=/live\nCLN=3\n");

// A token cancelled before use, so each parser must give up even before reading anything.
CancelToken cancelledToken() {
    CancelToken token;
    token.cancel();
    return token;
}

// A small gzip body that inflates to almost all the 16 MiB a list may have: line breaks, then `tail`.
QByteArray lineBreakBomb(const QByteArray& tail) {
    return test::compress(QByteArray(16 * 1024 * 1024 - 64 * 1024, '\n') + tail);
}

// The server list's header and `count` servers, "s0:8000" ... in order.
QString serverList(int count) {
    // A header line, then an empty line: the parser only takes entries after the first empty line.
    QString text = QStringLiteral("header\r\n\r\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("s%1:8000\t35\t2\t10\t512\r\n").arg(i);
    return text;
}

} // namespace

TEST(StatisticsListBounds, HostileListsKeepTheBoundsAndFindTheOwnRecordAsBefore) {
    const QByteArray bomb = lineBreakBomb(cp932::encode(OwnLines));
    ASSERT_LT(bomb.size(), 64 * 1024) << "the bomb is meant to be small";
    const struct {
        const char* name;
        QString text;
        CancelToken cancel;
        bool found;
        // When the own record is found, its line count must be held to 1000 however long the
        // record is.
        qsizetype linesKept; // of the own record, when found
    } cases[] = {
        {"millions of empty records before the own one", decodeStatisticsList(bomb), CancelToken(), true, 5},
        {"an own record of a million lines", OwnLines + QStringLiteral("x=1\n").repeated(1'000'000),
         CancelToken(), true, 1000},
        {"own keys past a record's first 1,000 lines are not read",
         QStringLiteral("x=1\n").repeated(1000) + OwnLines, CancelToken(), false, 0},
        {"an endless line before the own record",
         QString(8'000'000, QLatin1Char('x')) + QStringLiteral("\n\n") + OwnLines, CancelToken(), true, 5},
        {"a cancelled walk", decodeStatisticsList(bomb), cancelledToken(), false, 0},
        {"a cancelled walk of a short list", OwnLines, cancelledToken(), false, 0},
    };
    // The cases in turn show these rules: countless empty records before the own one are walked
    // past; a record of a million lines keeps 1000 fields; own keys placed after a record's first
    // 1000 lines are not seen; an 8-million-character line does not stop the walk; and a cancelled
    // token finds nothing, even for a short list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StatisticsRecord> own = findOwnRecord(c.text, Own, c.cancel);
        EXPECT_EQ(own.has_value(), c.found);
        // The !own test keeps the dereference below from running when the has_value expectation
        // has already failed.
        if (!own || !c.found)
            continue;
        EXPECT_EQ(own->fields.size(), c.linesKept);
        EXPECT_EQ(own->value(u"CLN"), QStringLiteral("3"));
    }
}

TEST(ServerListBounds, HostileListsGiveAtMostAThousandServers) {
    const QString valid = QStringLiteral("h:8000\t35\t2\t10\t512");
    const struct {
        const char* name;
        QString text;
        CancelToken cancel;
        qsizetype entries;
        QString lastServer;
    } cases[] = {
        {"more servers than a list has", serverList(5000), CancelToken(), 1000, QStringLiteral("s999")},
        {"millions of empty lines before a server", QStringLiteral("\n").repeated(8'000'000) + valid,
         CancelToken(), 1, QStringLiteral("h")},
        {"a million fields on one line", QStringLiteral("\n") + valid + QString(1'000'000, QLatin1Char('\t')),
         CancelToken(), 1, QStringLiteral("h")},
        {"a host as long as a host name can be",
         QStringLiteral("\n") + QString(253, QLatin1Char('h')) + QStringLiteral(":1\t1\t1\t1\t1"),
         CancelToken(), 1, QString(253, QLatin1Char('h'))},
        {"an endless host",
         QStringLiteral("\n") + QString(8'000'000, QLatin1Char('h')) + QStringLiteral(":1\t1\t1\t1\t1"),
         CancelToken(),
         0,
         {}},
        {"a cancelled parse", serverList(5000), cancelledToken(), 0, {}},
    };
    // A list of 5000 entries keeps the first 1000 in order, s0 to s999. A host of 253 characters
    // is kept, while an 8-million-character host gives no entry. Long runs of empty lines or
    // surplus tab-separated fields still give the one valid server.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TJamObject> entries = parseServerList(c.text, c.cancel);
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_EQ(entries.isEmpty() ? QString() : entries.last().Server, c.lastServer);
    }
}

// The same bound must hold when the list arrives over HTTP in the cp932 encoding from a local
// server. fetchServerList gets and parses it, and a cancelled token returns an empty list.
TEST(ServerListBounds, TheFetchedListKeepsTheBound) {
    const QByteArray body = cp932::encode(serverList(5000));
    test::LocalHttpServer server([&](const test::HttpRequestSeen&) {
        return test::HttpResponse{200, body, {}};
    });
    const QByteArray url = httpUrl(QStringLiteral("127.0.0.1"), server.port(), "/stats/server.dat");

    const QList<TJamObject> entries = fetchServerList(url, CancelToken());
    ASSERT_EQ(entries.size(), 1000);
    EXPECT_EQ(entries.first().Server, QStringLiteral("s0"));
    EXPECT_EQ(entries.last().Server, QStringLiteral("s999"));
    EXPECT_TRUE(fetchServerList(url, cancelledToken()).isEmpty());
}
