#include "core/TokenCrypt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

class TokenCryptTest : public ::testing::Test {
protected:
    QString machineId(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("machine-id-%1").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

} // namespace

TEST_F(TokenCryptTest, KeyTextMixesTheMachineIdWithTheConstant) {
    EXPECT_EQ(tokenKeyText(machineId("0123abcd89abcdef0123456789abcdef\n")),
              QStringLiteral("%1").arg(0x0123ABCDu ^ TokenKeyMix, 8, 16, QLatin1Char('0')).toUpper() +
                  TokenKeySuffix.toString());
    // Without a readable id the machine counts as 0.
    const QString fallback =
        QStringLiteral("%1").arg(TokenKeyMix, 8, 16, QLatin1Char('0')).toUpper() + TokenKeySuffix.toString();
    EXPECT_EQ(tokenKeyText(dir.filePath(QStringLiteral("missing"))), fallback);
    EXPECT_EQ(tokenKeyText(machineId("not-hex-at-all")), fallback);
}

TEST_F(TokenCryptTest, MaskBytesAreTheOddBytesOfTheKeyDigest) {
    const QString id = machineId("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    const QByteArray digest = QCryptographicHash::hash(tokenKeyText(id).toUtf8(), QCryptographicHash::Md5);
    // Zero units show the masks themselves; the ninth repeats the first.
    const QByteArray bytes =
        QByteArray::fromBase64(CryptTokenKey(QString(9, QChar(0)), false, id).toLatin1());
    ASSERT_EQ(bytes.size(), 18);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(bytes.at(2 * i), digest.at(2 * (i % 8) + 1)) << i;
        EXPECT_EQ(bytes.at(2 * i + 1), digest.at(2 * (i % 8) + 1)) << i;
    }
}

TEST_F(TokenCryptTest, KnownScrambleOnAFixedMachine) {
    // Tokens already stored must stay readable: this pins the constant, the suffix and the layout.
    const QString id = machineId("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    EXPECT_EQ(CryptTokenKey(QStringLiteral("token-123"), false, id),
              QStringLiteral("pNCN4p71q84WeHZbk6KsnuPQ"));
}

TEST_F(TokenCryptTest, JapaneseTextRoundTrips) {
    const QString id = machineId("89abcdef\n");
    const QString text = QStringLiteral("アクセストークン🎵 abc/+=");
    const QString scrambled = CryptTokenKey(text, false, id);
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(CryptTokenKey(scrambled, true, id), text);
    EXPECT_EQ(CryptTokenKey(QString(), false, id), QString());
    EXPECT_EQ(CryptTokenKey(QString(), true, id), QString());
}

TEST_F(TokenCryptTest, OddFinalByteIsIgnored) {
    const QString id = machineId("00000000\n");
    QByteArray bytes = QByteArray::fromBase64(CryptTokenKey(QStringLiteral("AB"), false, id).toLatin1());
    bytes.append('\x7F');
    EXPECT_EQ(CryptTokenKey(QString::fromLatin1(bytes.toBase64()), true, id), QStringLiteral("AB"));
}

TEST_F(TokenCryptTest, OtherMachinesScrambleDifferently) {
    const QString here = machineId("11111111\n");
    const QString there = machineId("22222222\n");
    const QString text = QStringLiteral("secret-token");
    const QString scrambled = CryptTokenKey(text, false, here);
    EXPECT_NE(CryptTokenKey(text, false, there), scrambled);
    EXPECT_NE(CryptTokenKey(scrambled, true, there), text);
}
