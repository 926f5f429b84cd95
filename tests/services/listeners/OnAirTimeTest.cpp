#include "services/listeners/OnAirTime.h"
#include "support/ScopedServices.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(OnAirTime, SplitsTheTimeIntoHoursMinutesAndSecondsOfTheCatalogueFormat) {
    const test::ShippedCatalogue catalogue;
    const struct {
        qint64 elapsedMs;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("0時間00分00秒")},
        {59999, QStringLiteral("0時間00分59秒")},
        {3723000, QStringLiteral("1時間02分03秒")},
        {(25 * 3600 + 59 * 60 + 7) * 1000LL + 999, QStringLiteral("25時間59分07秒")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onAirTimeText(c.elapsedMs), c.expected) << c.elapsedMs;
}
