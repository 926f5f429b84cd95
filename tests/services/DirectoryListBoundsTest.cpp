// What a hostile directory could send as its lists: each parser keeps to its bounds whatever the
// text's size and shape, and stops when its token is cancelled.
#include "core/TextCodec.h"
#include "services/StatisticsList.h"
#include "support/Deflate.h"

#include <gtest/gtest.h>

using namespace velmaru;

namespace {

const BroadcastIdentity Own{QStringLiteral("std1.tonra.example"), 8000, QStringLiteral("/live")};
const QString OwnLines = QStringLiteral("srv=std1.tonra.example\nprt=8000\nmnt=/live\nCLN=3\n");

CancelToken cancelledToken() {
    CancelToken token;
    token.cancel();
    return token;
}

// A small gzip body that inflates to almost all the 16 MiB a list may have: line breaks, then `tail`.
QByteArray lineBreakBomb(const QByteArray& tail) {
    return test::compress(QByteArray(16 * 1024 * 1024 - 64 * 1024, '\n') + tail);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StatisticsRecord> own = findOwnRecord(c.text, Own, c.cancel);
        EXPECT_EQ(own.has_value(), c.found);
        if (!own || !c.found)
            continue;
        EXPECT_EQ(own->fields.size(), c.linesKept);
        EXPECT_EQ(own->value(u"CLN"), QStringLiteral("3"));
    }
}
