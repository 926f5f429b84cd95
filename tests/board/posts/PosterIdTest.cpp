/*
 * Tests posterId, which makes an 11-character ID from an address and a day: one fixed known value,
 * a sweep over two centuries of years, and checks that the ID changes with the day and the
 * address.
 */
#include "board/posts/PosterId.h"

#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

TEST(PosterIdTest, KnownValueForOneAddressAndDate) {
    // b + 2c + 3d = 200: crypt("02000506", "UY").
    EXPECT_EQ(posterId(QStringLiteral("192.168.1.10"), QDate(2024, 5, 6)), QStringLiteral("gpo2WVynsj2"));
}

TEST(PosterIdTest, YearsPastZReadTheirSaltAsTheClassicLibraryDid) {
    // 2026 gives the salt "U[", which libcrypt refuses; "[" has the value of "a".
    EXPECT_EQ(posterId(QStringLiteral("192.168.1.10"), QDate(2026, 12, 14)), QStringLiteral("CB8WBnsPT2s"));
    // Every year from 1900 up to 2099 must still give 11 characters, covering years whose salt
    // character would fall outside the allowed set.
    for (int year = 1900; year < 2100; ++year)
        EXPECT_EQ(posterId(QStringLiteral("1.2.3.4"), QDate(year, 1, 1)).size(), 11) << year;
}

TEST(PosterIdTest, SameAddressSameDayMatchesAndTheNextDayDiffers) {
    // Run for an IPv4 and an IPv6 address.
    for (const QString& address : {QStringLiteral("192.168.1.10"), QStringLiteral("2001:db8::1")}) {
        const QDate day(2024, 5, 6);
        const QString id = posterId(address, day);
        EXPECT_EQ(id.size(), 11);
        EXPECT_EQ(posterId(address, day), id);
        EXPECT_NE(posterId(address, day.addDays(1)), id);
    }
    // Two IPv6 addresses that differ only in the last digit must give different IDs.
    EXPECT_NE(posterId(QStringLiteral("2001:db8::1"), QDate(2024, 5, 6)),
              posterId(QStringLiteral("2001:db8::2"), QDate(2024, 5, 6)));
}

} // namespace
} // namespace velmaru::board
