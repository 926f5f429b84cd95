#include "board/posts/PosterId.h"

#include <QCryptographicHash>
#include <QStringList>
#include <crypt.h>
#include <memory>

namespace velmaru::board {
namespace {

// Four decimal digits, like the largest IPv4 sum (1530).
constexpr int kSumLimit = 10000;

int addressSum(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (address.contains(QLatin1Char(':')) || parts.size() != 4) {
        const QByteArray digest =
            QCryptographicHash::hash(address.toLower().toUtf8(), QCryptographicHash::Sha256);
        const auto high = static_cast<unsigned char>(digest[0]);
        const auto low = static_cast<unsigned char>(digest[1]);
        return (high * 256 + low) % kSumLimit;
    }
    int sum = 0;
    for (qsizetype index = 0; index < parts.size(); ++index)
        sum += parts[index].toInt() * static_cast<int>(index);
    return sum;
}

// crypt(3) of the DES family reads salt characters from "./0-9A-Za-z"; libcrypt refuses any other.
// The year's character leaves that set from 2026 on ("["): it is mapped to the character of the same
// six-bit value the classic C library gave it, so "[" reads as "a" as it always did.
char saltCharacter(int code) {
    static constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int value = 0;
    if (code >= 'a')
        value = code - 59;
    else if (code >= 'A')
        value = code - 53;
    else
        value = code - '.';
    return kAlphabet[value & 63];
}

} // namespace

QString posterId(const QString& remoteAddress, const QDate& localToday) {
    const QByteArray key =
        QString::asprintf("%.04d%.02d%.02d", addressSum(remoteAddress), localToday.month(), localToday.day())
            .toLatin1();
    const int year = localToday.year();
    const char salt[] = {saltCharacter(year / 100 + 65), saltCharacter(year % 100 + 65), '\0'};

    auto data = std::make_unique<crypt_data>();
    const char* hashed = crypt_r(key.constData(), salt, data.get());
    const QString digest = hashed ? QString::fromLatin1(hashed) : QString();
    // A failed hash starts with "*"; never show it as an ID.
    if (digest.size() != 13 || digest.startsWith(QLatin1Char('*')))
        return QString();
    return digest.mid(2);
}

} // namespace velmaru::board
