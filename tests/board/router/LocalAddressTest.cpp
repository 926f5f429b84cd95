/*
 * Tests primaryLocalAddress, which walks a list of interface addresses in order and returns the
 * first one that is up, not loopback and not self-assigned, formatted as dotted text, or an empty
 * string when none qualifies.
 */
#include "board/router/LocalAddress.h"

#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

// Packs four octets into one value with the first octet highest, so ipv4(10, 0, 0, 5) is
// 167772165.
constexpr quint32 ipv4(quint32 a, quint32 b, quint32 c, quint32 d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The fields are, in order: interface up, loopback, address.
const InterfaceAddress kLoopback{true, true, ipv4(127, 0, 0, 1)};
const InterfaceAddress kLan{true, false, ipv4(192, 168, 1, 23)};
const InterfaceAddress kSecondLan{true, false, ipv4(10, 0, 0, 5)};
// This address would qualify but its interface is down, so it must be skipped.
const InterfaceAddress kDownBridge{false, false, ipv4(172, 17, 0, 1)};
// A self-assigned 169.254 address is up and not loopback, yet it is still passed over.
const InterfaceAddress kSelfAssigned{true, false, ipv4(169, 254, 7, 9)};

struct LocalAddressCase {
    std::vector<InterfaceAddress> addresses;
    const char* expected;
};

class LocalAddressTest : public testing::TestWithParam<LocalAddressCase> {};

TEST_P(LocalAddressTest, TakesTheFirstAddressOfAnInterfaceThatIsUp) {
    EXPECT_EQ(primaryLocalAddress(GetParam().addresses), QString::fromLatin1(GetParam().expected));
}

// In the second case, kSecondLan comes before kLan, so list order decides between two usable
// addresses. The last two cases expect an empty string when nothing qualifies or the list is
// empty.
INSTANTIATE_TEST_SUITE_P(Interfaces, LocalAddressTest,
                         testing::Values(LocalAddressCase{{kLoopback, kLan}, "192.168.1.23"},
                                         LocalAddressCase{{kLoopback, kSecondLan, kLan}, "10.0.0.5"},
                                         LocalAddressCase{{kDownBridge, kLan}, "192.168.1.23"},
                                         LocalAddressCase{{kSelfAssigned, kLan}, "192.168.1.23"},
                                         LocalAddressCase{{kLoopback, kDownBridge, kSelfAssigned}, ""},
                                         LocalAddressCase{{}, ""}));

} // namespace
} // namespace velmaru::board
