#include "core/Trip.h"

#include "core/TextCodec.h"

#include <crypt.h>
#include <memory>

namespace velmaru {
namespace {

const QChar kTripMark(0x25C6);  // ◆
const QChar kFalseMark(0x25C7); // ◇

QChar saltCharacter(QChar c) {
    const char16_t u = c.unicode();
    const bool asciiWord = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (asciiWord)
        return c;
    // Classic crypt(3) read "_" with the value of "e"; libcrypt refuses it as a salt character,
    // so hand it the letter that gives the same trip.
    if (u == '_')
        return QLatin1Char('e');
    return QLatin1Char('.');
}

QByteArray tripSalt(const QString& key) {
    const QString source = key + QStringLiteral("H.");
    QByteArray salt;
    for (int i = 1; i <= 2; ++i)
        salt.append(i < source.size() ? saltCharacter(source.at(i)).toLatin1() : '.');
    return salt;
}

} // namespace

QString applyTrip(const QString& nameWithKey) {
    QString name = nameWithKey;
    name.replace(kTripMark, kFalseMark);
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return name;

    const QString prefix = name.left(hash);
    const QString key = name.mid(hash + 1);
    const QByteArray keyBytes = cp932::encode(key).left(8);
    const QByteArray salt = tripSalt(key);

    auto data = std::make_unique<crypt_data>();
    const char* hashed = crypt_r(keyBytes.constData(), salt.constData(), data.get());
    const QString digest = hashed ? QString::fromLatin1(hashed) : QString();
    // A failed hash starts with "*"; never show it as a trip.
    const QString trip =
        (digest.size() == 13 && !digest.startsWith(QLatin1Char('*'))) ? digest.right(10) : QString();
    return prefix + kTripMark + trip;
}

} // namespace velmaru
