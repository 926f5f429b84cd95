/*
 * Checks formatIntegers. Only %d conversions, with their width and zero flag, take the next value
 * in turn. %% becomes %, while other conversions and a trailing % stay as written. A %d with no
 * value left becomes empty.
 */
#include "core/IntegerFormat.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(IntegerFormat, FillsOnlyIntegerConversions) {
    const struct {
        QString format;
        std::initializer_list<qint64> values;
        QString expected;
    } cases[] = {
        {QStringLiteral("%d時間%02d分%02d秒"), {1, 2, 3}, QStringLiteral("1時間02分03秒")},
        {QStringLiteral("%d時間%02d分%02d秒"), {12, 34, 56}, QStringLiteral("12時間34分56秒")},
        {QStringLiteral("[%4d|%03d]"), {7, -4}, QStringLiteral("[   7|-04]")},
        {QStringLiteral("100%% %s %x %"), {5}, QStringLiteral("100% %s %x %")},
        {QStringLiteral("%d and %d"), {1}, QStringLiteral("1 and ")},
        {QStringLiteral("%d"), {std::numeric_limits<qint64>::min()}, QStringLiteral("-9223372036854775808")},
    };
    // In "[%4d|%03d]" the value -4 gives "-04", because the sign counts toward the width. The
    // qint64 minimum must print in full.
    for (const auto& c : cases)
        EXPECT_EQ(formatIntegers(c.format, c.values), c.expected) << c.format.toStdString();
}
