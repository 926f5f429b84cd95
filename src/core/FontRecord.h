#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velmaru {

// The interface font as the settings file keeps it: a little-endian byte record written as two
// upper-case hexadecimal digits per byte.
struct FontRecord {
    QString Name;
    std::uint8_t Charset = 1; // "default"
    std::uint32_t Color = 0;  // 0x00BBGGRR or a system colour number
    std::int32_t Height = -11;
    std::uint8_t Pitch = 0; // 0 default, 1 variable, 2 fixed
    std::int32_t Size = 8;
    std::uint8_t Style = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out

    enum StyleBit : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    bool operator==(const FontRecord&) const = default;

    QString toText() const;
    // Digits "0"-"9" and "A"-"F" count as their values, ":" as 10, any other character as 0; a final
    // odd character is ignored. A record cut short gives nothing.
    // The sizes are kept readable: 6 ... 72 points, 8 ... 96 pixels.
    static std::optional<FontRecord> fromText(const QString& text);
    void keepReadable();
};

} // namespace velmaru
