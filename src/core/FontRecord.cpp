#include "core/FontRecord.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velmaru {
namespace {

int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u == ':')
        return 10;
    return 0;
}

template <typename T> void put(QByteArray& bytes, T value) {
    T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// Reads the record's fields in order; false once the bytes run out.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : FBytes(bytes) {}

    template <typename T> bool get(T& value) {
        if (FPos + static_cast<qsizetype>(sizeof(T)) > FBytes.size())
            return false;
        T little;
        std::memcpy(&little, FBytes.constData() + FPos, sizeof little);
        value = qFromLittleEndian(little);
        FPos += sizeof(T);
        return true;
    }
    bool getBytes(qsizetype count, QByteArray& out) {
        if (count < 0 || FPos + count > FBytes.size())
            return false;
        out = FBytes.mid(FPos, count);
        FPos += count;
        return true;
    }

private:
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

constexpr std::int32_t SmallestPoints = 6;
constexpr std::int32_t LargestPoints = 72;
constexpr std::int64_t SmallestPixels = 8;
constexpr std::int64_t LargestPixels = 96;

} // namespace

void FontRecord::keepReadable() {
    Size = Size > 0 ? std::clamp(Size, SmallestPoints, LargestPoints) : 0;
    if (Height != 0) {
        // In 64 bits: the smallest int32 has no magnitude of its own.
        const std::int64_t pixels = std::clamp(std::abs(std::int64_t{Height}), SmallestPixels, LargestPixels);
        Height = static_cast<std::int32_t>(Height < 0 ? -pixels : pixels);
    }
}

QString FontRecord::toText() const {
    QByteArray bytes;
    const QByteArray name(reinterpret_cast<const char*>(Name.utf16()), Name.size() * 2);
    put<std::int32_t>(bytes, static_cast<std::int32_t>(name.size()));
    bytes.append(name);
    put(bytes, Charset);
    put(bytes, Color);
    put(bytes, Height);
    put(bytes, Pitch);
    put(bytes, Size);
    put(bytes, Style);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<FontRecord> FontRecord::fromText(const QString& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        bytes.append(static_cast<char>(digitValue(text.at(i)) * 16 + digitValue(text.at(i + 1))));

    FontRecord record;
    Reader reader(bytes);
    std::int32_t nameBytes = 0;
    QByteArray name;
    if (!reader.get(nameBytes) || !reader.getBytes(nameBytes, name))
        return std::nullopt;
    // UTF-16LE code units, so an odd final byte is dropped.
    record.Name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.constData()), name.size() / 2);
    if (!reader.get(record.Charset) || !reader.get(record.Color) || !reader.get(record.Height) ||
        !reader.get(record.Pitch) || !reader.get(record.Size) || !reader.get(record.Style))
        return std::nullopt;
    record.keepReadable();
    return record;
}

} // namespace velmaru
