// The parsers of what the directory service and SHOUTcast servers send about listeners and load.
#include "core/TextCodec.h"
#include "services/listeners/ServerList.h"
#include "services/listeners/ShoutcastStats.h"
#include "services/listeners/StatisticsList.h"
#include "support/Deflate.h"

#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::compress;
using velmaru::test::Wrapper;

namespace {

const BroadcastIdentity Own{QStringLiteral("std1.tonra.example"), 8000, QStringLiteral("/live")};
// Unlike the bounds test, OwnLines carries no counts, so each case adds its own CLN, CLNS, MAX or
// DJ lines.
const QString OwnLines = QStringLiteral("srv=std1.tonra.example\nprt=8000\nmnt=/live\n");

ListenerCounts counts(int listeners, int total, int maximum) {
    return {{ListenerCount::Listeners, listeners},
            {ListenerCount::TotalListeners, total},
            {ListenerCount::MaxListeners, maximum}};
}

} // namespace

TEST(StatisticsList, FindsTheBroadcastsOwnRecordAndItsCounts) {
    const struct {
        const char* name;
        QString text;
        bool found;
        ListenerCounts expected;
        // Empty when the record has no DJ line, since value() returns an empty string for a
        // missing key.
        QString dj; // of the own record, when found
    } cases[] = {
        {"own record",
         QStringLiteral("srv=a\nprt=1\nmnt=/x\nCLN=9\n\n") + OwnLines +
             QStringLiteral("CLN=3\nCLNS=10\nMAX=5\nDJ=ふみ\n"),
         true, counts(3, 10, 5), QStringLiteral("ふみ")},
        {"keys in any case, CR LF lines",
         QStringLiteral("SRV=std1.tonra.example\r\nPrt=8000\r\nMNT=/live\r\ncln=1\r\nClns=2\r\nmax=3\r\n"),
         true,
         counts(1, 2, 3),
         {}},
        {"other port is not own",
         QStringLiteral("srv=std1.tonra.example\nprt=8001\nmnt=/live\nCLN=3\n"),
         false,
         {},
         {}},
        {"server compared exactly",
         QStringLiteral("srv=STD1.tonra.example\nprt=8000\nmnt=/live\nCLN=3\n"),
         false,
         {},
         {}},
        {"mount compared exactly",
         QStringLiteral("srv=std1.tonra.example\nprt=8000\nmnt=/Live\nCLN=3\n"),
         false,
         {},
         {}},
        {"only the first of two matching records",
         OwnLines + QStringLiteral("CLN=3\nCLNS=4\nMAX=5\nDJ=first\n\n") + OwnLines +
             QStringLiteral("CLN=7\nCLNS=8\nMAX=9\nDJ=second\n"),
         true, counts(3, 4, 5), QStringLiteral("first")},
        {"two empty lines between records",
         QStringLiteral("srv=a\nprt=1\n\n\n") + OwnLines + QStringLiteral("CLN=6\nCLNS=7\nMAX=8\n"),
         true,
         counts(6, 7, 8),
         {}},
        {"a CLNS that is no number stops after CLN",
         OwnLines + QStringLiteral("CLN=3\nCLNS=many\nMAX=5\n"),
         true,
         {{ListenerCount::Listeners, 3}},
         {}},
        {"a missing CLN hands over no count", OwnLines + QStringLiteral("CLNS=3\nMAX=5\n"), true, {}, {}},
        {"a value holding '='",
         OwnLines + QStringLiteral("CLN=3\nDJ=a=b\n"),
         true,
         {{ListenerCount::Listeners, 3}},
         QStringLiteral("a=b")},
        {"empty list", QString(), false, {}, {}},
    };
    // Together the cases show these rules: keys match in any case but srv and mnt values match
    // exactly; the first matching record wins; a value is split only at its first '='; CR LF and
    // runs of empty lines divide records. Counts are read in order and stop at the first one that
    // is not a number, so CLNS=many leaves only Listeners, and a missing CLN gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StatisticsRecord> own = findOwnRecord(c.text, Own, CancelToken());
        ASSERT_EQ(own.has_value(), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(ownRecordCounts(*own), c.expected);
        // The key is asked for in lower case while the text has DJ, so this also checks that
        // lookup ignores case.
        EXPECT_EQ(own->value(u"dj"), c.dj);
    }
}

// In "a=1\n\n\nsrv…" the first empty line ends the a=1 record. The third line break then opens the
// next record with an empty line, which becomes its first field. The last field, mnt=/m, has no
// line break after it.
TEST(StatisticsList, TwoEmptyLinesLeaveAnEmptyFirstFieldInTheNextRecord) {
    const std::optional<StatisticsRecord> own =
        findOwnRecord(QStringLiteral("a=1\n\n\nsrv=h\nprt=1\nmnt=/m"),
                      {QStringLiteral("h"), 1, QStringLiteral("/m")}, CancelToken());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->fields, (QStringList{QString(), QStringLiteral("srv=h"), QStringLiteral("prt=1"),
                                        QStringLiteral("mnt=/m")}));
}

// prt=eighty reads as port 0, so the first record already matches the identity with port 0, and
// its DJ=a wins over the second record's DJ=b.
TEST(StatisticsList, APortThatIsNoNumberReadsAsZero) {
    const std::optional<StatisticsRecord> own =
        findOwnRecord(QStringLiteral("srv=h\nprt=eighty\nmnt=/m\nDJ=a\n\nsrv=h\nprt=0\nmnt=/m\nDJ=b\n"),
                      {QStringLiteral("h"), 0, QStringLiteral("/m")}, CancelToken());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value(u"DJ"), QStringLiteral("a"));
}

// The list was once read by turning every line end into 0x1E, every pair of those into CR LF, and
// splitting into records at CR LF and into lines at 0x1E. The walk must find the same record with
// the same lines for every text made of line ends, lone CRs, the mark and key lines.
TEST(StatisticsList, TheWalkReadsRecordsAsTheNormalisingReadDid) {
    const QChar mark(0x1E);
    // The old read in short: CR LF, then any lone LF, becomes the mark; each pair of marks becomes
    // CR LF; records split at CR LF and lines at the mark. For example, "srv=a\n\nx" becomes
    // srv=a, mark, mark, x, then "srv=a\r\nx", so the records are "srv=a" and "x". A lone CR stays
    // inside its line.
    const auto normalisingRead = [&](QString text, const BroadcastIdentity& broadcast) {
        text.replace(QStringLiteral("\r\n"), QString(mark));
        text.replace(QLatin1Char('\n'), mark);
        text.replace(QString(2, mark), QStringLiteral("\r\n"));
        for (const QString& record : text.split(QStringLiteral("\r\n"))) {
            const StatisticsRecord candidate{record.split(mark)};
            if (candidate.value(u"srv") == broadcast.server &&
                candidate.value(u"prt").toInt() == broadcast.port &&
                candidate.value(u"mnt") == broadcast.mount)
                return std::optional<StatisticsRecord>(candidate);
        }
        return std::optional<StatisticsRecord>();
    };
    // The mark itself is among the pieces because the old read treated a mark already in the text
    // as a line end too.
    const QStringList pieces{QStringLiteral("\r"), QStringLiteral("\n"),    QStringLiteral("\r\n"),
                             QString(mark),        QStringLiteral("srv=a"), QStringLiteral("x")};
    // With port 0 and an empty mount, a record needs only srv=a to match: a missing prt reads as 0
    // and a missing mnt gives an empty value.
    const BroadcastIdentity broadcast{QStringLiteral("a"), 0, QString()};
    // Every text of six pieces.
    constexpr int kPieces = 6;
    // This is six to the power six, 46656 texts.
    int texts = 1;
    for (int i = 0; i < kPieces; ++i)
        texts *= int(pieces.size());
    int found = 0;
    for (int combination = 0; combination < texts; ++combination) {
        QString text;
        // The combination number is read in base six, and digit i picks the i-th piece.
        for (int rest = combination, i = 0; i < kPieces; ++i, rest /= int(pieces.size()))
            text += pieces[rest % pieces.size()];
        // Percent-encoding makes CR, LF and the mark visible in a failure message.
        SCOPED_TRACE(text.toUtf8().toPercentEncoding().toStdString());
        const std::optional<StatisticsRecord> expected = normalisingRead(text, broadcast);
        const std::optional<StatisticsRecord> walked = findOwnRecord(text, broadcast, CancelToken());
        ASSERT_EQ(walked.has_value(), expected.has_value());
        if (expected) {
            ASSERT_EQ(walked->fields, expected->fields);
            ++found;
        }
    }
    // This makes sure at least one text did match, so that the comparison is not only ever between
    // two empty results.
    EXPECT_GT(found, 0);
}

// A body is inflated only when it holds a whole gzip or zlib stream. A gzip stream cut to 12
// bytes, plain text that begins like a zlib header, and a single byte all come back unchanged.
TEST(StatisticsList, ABodyIsInflatedWhenItsMagicBytesSaySo) {
    const QByteArray text = cp932::encode(OwnLines + QStringLiteral("DJ=ふみ\n"));
    const struct {
        const char* name;
        QByteArray body;
        QByteArray expected;
    } cases[] = {
        {"plain", text, text},
        {"gzip", compress(text, Wrapper::Gzip), text},
        {"zlib", compress(text, Wrapper::Zlib), text},
        {"cut-off gzip stays as it came", compress(text).left(12), compress(text).left(12)},
        {"text that looks like a zlib header", "x^srv=a\n", "x^srv=a\n"},
        {"one byte", "\x1f", "\x1f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inflateIfCompressed(c.body), c.expected);
    }
    // decodeStatisticsList inflates a compressed body and decodes its cp932 text. The non-ASCII DJ
    // value must come through to findOwnRecord unchanged.
    EXPECT_EQ(findOwnRecord(decodeStatisticsList(compress(text)), Own, CancelToken())->value(u"DJ"),
              QStringLiteral("ふみ"));
}

TEST(ShoutcastStats, ReadsTheIntegerAfterEachTag) {
    const struct {
        QByteArray xml;
        int expected;
    } cases[] = {
        {"<CURRENTLISTENERS>12</CURRENTLISTENERS>", 12},
        {"<CURRENTLISTENERS></CURRENTLISTENERS>", 0},
        {"<REPORTEDLISTENERS>12</REPORTEDLISTENERS>", 0},                     // another tag
        {"<CURRENTLISTENERS>12345678</CURRENTLISTENERS>", 12345678},          // "</" ends the 10 characters
        {"<CURRENTLISTENERS>123456789</CURRENTLISTENERS>", 0},                // "</" beyond them
        {"<CURRENTLISTENERS>many</CURRENTLISTENERS>", 0},                     // no integer
        {"<CURRENTLISTENERS>12", 0},                                          // no "</"
        {"<CURRENTLISTENERS>3</C><CURRENTLISTENERS>4</CURRENTLISTENERS>", 3}, // the first one
        {"<currentlisteners>5</currentlisteners>", 0},                        // the tag's case counts
    };
    // The rules these cases show: the value is read after the first occurrence of the tag, matched
    // with case; "</" must begin within 10 characters after the tag, so 12345678 (8 digits plus
    // "</") passes and 123456789 does not. A value that is empty, not a number or not closed gives
    // 0.
    for (const auto& c : cases)
        EXPECT_EQ(shoutcastTagValue(c.xml, "<CURRENTLISTENERS>"), c.expected) << c.xml.constData();
    EXPECT_EQ(shoutcastCounts("<SHOUTCASTSERVER><CURRENTLISTENERS>2</CURRENTLISTENERS><PEAKLISTENERS>9"
                              "</PEAKLISTENERS><REPORTEDLISTENERS>30</REPORTEDLISTENERS></SHOUTCASTSERVER>"),
              counts(2, 30, 9));
}

// Entries start after the first empty line. Each line is host:port followed by jam, programs,
// listeners and transfer, separated by tabs. Lines with fewer than five fields are skipped, extra
// fields are ignored, later empty lines are skipped, and a number that does not parse reads as 0.
// A host without a colon is kept whole with port 0, as with "plain".
TEST(ServerList, ReadsTheLinesAfterTheHeader) {
    const auto entry = [](const char* server, int port, int jam, int programs, int listeners, int transfer) {
        return TJamObject{QString::fromLatin1(server), port, jam, programs, listeners, transfer};
    };
    const struct {
        const char* name;
        QString text;
        QList<TJamObject> expected;
    } cases[] = {
        {"one server",
         QStringLiteral("header\n\nh:8000\t35\t2\t10\t512\n"),
         {entry("h", 8000, 35, 2, 10, 512)}},
        {"no empty line, no entries", QStringLiteral("h:8000\t35\t2\t10\t512\nk:8000\t35\t2\t10\t512\n"), {}},
        {"four fields skipped",
         QStringLiteral("\nh:8000\t35\t2\t10\nk:9000\t1\t2\t3\t4\textra\n"),
         {entry("k", 9000, 1, 2, 3, 4)}},
        {"CR LF, several header lines, empty lines later",
         QStringLiteral("v2\r\nmore\r\n\r\na:1\t5\t6\t7\t8\r\n\r\nb:2\t9\t9\t9\t9\r\n"),
         {entry("a", 1, 5, 6, 7, 8), entry("b", 2, 9, 9, 9, 9)}},
        {"numbers that are none read as 0",
         QStringLiteral("\nh:port\tfull\t-\t\tx\nplain\t1\t1\t1\t1\n"),
         {entry("h", 0, 0, 0, 0, 0), entry("plain", 0, 1, 1, 1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseServerList(c.text, CancelToken()), c.expected);
    }
}

TEST(ServerList, TheBarHasOneStrokeForEveryFivePercent) {
    const struct {
        int jam;
        int strokes;
    } cases[] = {{35, 7}, {0, 0}, {4, 0}, {100, 20}, {2000000000, 20}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(jamBar(c.jam), QString(c.strokes, QLatin1Char('|'))) << c.jam;
}

// An entry with jam 0, like c, is not offered. The rest are sorted by rising jam and shown as
// "host:port [Jam:n]". The "%2" in d's host must appear literally in the text, not be treated as a
// placeholder.
TEST(ServerList, TheWizardOffersUsableServersLeastCongestedFirst) {
    const QList<TJamObject> entries{{QStringLiteral("a"), 8000, 40, 0, 0, 0},
                                    {QStringLiteral("b"), 8001, 10, 0, 0, 0},
                                    {QStringLiteral("c"), 8002, 0, 0, 0, 0},
                                    {QStringLiteral("d%2"), 8003, 25, 0, 0, 0}};
    const ServerChoices choices = wizardServerChoices(entries);
    QStringList texts;
    for (const ServerChoice& choice : choices.items)
        texts << choice.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("b:8001 [Jam:10]"), QStringLiteral("d%2:8003 [Jam:25]"),
                                  QStringLiteral("a:8000 [Jam:40]")}));
    // The selection is the first item, which is the least congested, and that item carries b, the
    // original entry. A list with nothing usable, such as c alone, selects -1.
    EXPECT_EQ(choices.selected, 0);
    EXPECT_EQ(choices.items[0].entry, entries[1]);
    EXPECT_EQ(wizardServerChoices({entries[2]}).selected, -1);
}
