#include "core/FormEncoding.h"
#include "core/TextCodec.h"
#include "core/Trip.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(Cp932, JapaneseRoundTrips) {
    const QString text = QStringLiteral("ベルマル放送　テスト①～");
    const QByteArray bytes = cp932::encode(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\x83\x78", 2)); // ベ in Shift-JIS
    EXPECT_EQ(cp932::decode(bytes), text);
}

TEST(Cp932, InvalidBytesDecodeToReplacementCharacter) {
    // 0x81 needs a second byte; 0xFF is never valid; the tail is cut in the middle of a character.
    const QString decoded = cp932::decode(QByteArray("A\xFF"
                                                     "B\x81",
                                                     4));
    EXPECT_EQ(decoded, QStringLiteral("A\uFFFDB\uFFFD"));
}

TEST(Cp932, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(cp932::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
}

TEST(FormEncode, KeepsTheSafeSetAndEscapesTheRest) {
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"AZaz09!$'()*-._@", "AZaz09!$'()*-._@"},
        {"a b", "a+b"},
        {"~/?&=+#%", "%7e%2f%3f%26%3d%2b%23%25"},
        {"\x83\x78", "%83x"}, // a Shift-JIS character: lead byte escaped, trail byte "x" kept
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formEncode(c.in), c.out) << c.in.constData();
}

TEST(Base64, MimeRoundTripAndLineBreaksIgnored) {
    EXPECT_EQ(base64Encode("qumbe"), QByteArray("cXVtYmU="));
    EXPECT_EQ(base64Decode("cXVt\r\nYmU="), QByteArray("qumbe"));
    EXPECT_EQ(base64Decode(""), QByteArray());
}

// Trips checked against a DES crypt(3) computed outside the program; "#istrip" is the well-known
// published example.
TEST(Trip, NameAndKeyGiveTheExpectedTrip) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("#istrip"), QStringLiteral("◆/WG5qp963c")},
        {QStringLiteral("DJ#abc"), QStringLiteral("DJ◆GmgU93SCyE")},
        {QStringLiteral("DJ#a"), QStringLiteral("DJ◆ZnBI2EKkq.")},       // salt filled by "H."
        {QStringLiteral("DJ#"), QStringLiteral("DJ◆8NBuQ4l6uQ")},        // empty key
        {QStringLiteral("DJ#テスト"), QStringLiteral("DJ◆37pSreTGqo")},  // key bytes in CP932
        {QStringLiteral("#password123"), QStringLiteral("◆ozOtJW9BFA")}, // only 8 bytes count
        {QStringLiteral("x#x!y"), QStringLiteral("x◆pdL0LRzHFA")},       // "!" in the salt is "."
        {QStringLiteral("a#b#c"), QStringLiteral("a◆mKo.KG4YN2")},       // cut at the first "#"
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyTrip(c.in), c.out) << c.in.toStdString();
}

TEST(Trip, FalseMarksAndNamesWithoutKey) {
    EXPECT_EQ(applyTrip(QStringLiteral("偽◆DJ")), QStringLiteral("偽◇DJ"));
    EXPECT_EQ(applyTrip(QStringLiteral("ベルマルユーザー")), QStringLiteral("ベルマルユーザー"));
    EXPECT_TRUE(applyTrip(QStringLiteral("◆#abc")).startsWith(QStringLiteral("◇◆")));
}
