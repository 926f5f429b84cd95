#include "core/TokenCrypt.h"

#include "core/FormEncoding.h"

#include <QCryptographicHash>
#include <QFile>

namespace velmaru {
namespace {

quint32 machineValue(const QString& machineIdPath) {
    QFile file(machineIdPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray digits = file.read(8);
    bool ok = false;
    const quint32 value = digits.size() == 8 ? digits.toUInt(&ok, 16) : 0;
    return ok ? value : 0;
}

// Unit i is masked with a 16-bit value whose two bytes are both digest[2 * (i mod 8) + 1].
char16_t maskFor(const QByteArray& digest, qsizetype i) {
    const auto b = static_cast<unsigned char>(digest.at(2 * (i % 8) + 1));
    return static_cast<char16_t>((b << 8) | b);
}

} // namespace

QString tokenKeyText(const QString& machineIdPath) {
    const quint32 key = machineValue(machineIdPath) ^ TokenKeyMix;
    return QStringLiteral("%1").arg(key, 8, 16, QLatin1Char('0')).toUpper() + TokenKeySuffix.toString();
}

QString CryptTokenKey(const QString& text, bool DecodeMode) {
    return CryptTokenKey(text, DecodeMode, DefaultMachineIdPath.toString());
}

QString CryptTokenKey(const QString& text, bool DecodeMode, const QString& machineIdPath) {
    const QByteArray digest =
        QCryptographicHash::hash(tokenKeyText(machineIdPath).toUtf8(), QCryptographicHash::Md5);
    if (DecodeMode) {
        const QByteArray bytes = base64Decode(text.toLatin1());
        QString plain;
        plain.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes.at(i)) |
                                                    (static_cast<unsigned char>(bytes.at(i + 1)) << 8));
            plain.append(QChar(static_cast<char16_t>(unit ^ maskFor(digest, i / 2))));
        }
        return plain;
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char16_t>(text.at(i).unicode() ^ maskFor(digest, i));
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return QString::fromLatin1(base64Encode(bytes));
}

} // namespace velmaru
