/*
 * Tests FontRecord's text form: toText writes uppercase hex that fromText reads back into an equal
 * record. The text starts with the name's byte length as a 32-bit little-endian value, followed by
 * the UTF-16 name. Cut-short, empty or negative-length text gives nullopt. Sizes and heights read
 * from a file are clamped into a readable range.
 */
#include "core/FontRecord.h"

#include <gtest/gtest.h>
#include <limits>

using namespace velmaru;

TEST(FontRecord, RoundTripsEveryField) {
    FontRecord font;
    font.Name = QStringLiteral("Noto Sans CJK JP");
    font.Charset = 128;
    font.Color = 0x00FF8000;
    font.Height = -15;
    font.Pitch = 2;
    font.Size = 11;
    font.Style = FontRecord::Bold | FontRecord::StrikeOut;
    const QString text = font.toText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("20000000"))); // 16 UTF-16 units = 32 bytes
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(FontRecord::fromText(text), font);
}

TEST(FontRecord, ReadingRules) {
    FontRecord font;
    font.Name = QStringLiteral("J"); // U+004A
    const QString text = font.toText();
    // ":" reads as 10, like "A"; a stray final character is ignored.
    QString withColon = text;
    // 'J' in UTF-16 little-endian appears as "4A00", so swapping 'A' for ':' must still give the
    // same record.
    withColon.replace(text.indexOf(QStringLiteral("4A00")), 4, QStringLiteral("4:00"));
    EXPECT_EQ(FontRecord::fromText(withColon + QLatin1Char('7')), font);
    // Dropping the last two hex digits removes a whole byte, which makes the record too short.
    EXPECT_FALSE(FontRecord::fromText(text.left(text.size() - 2)).has_value()); // cut short
    EXPECT_FALSE(FontRecord::fromText(QString()).has_value());
    EXPECT_FALSE(FontRecord::fromText(QStringLiteral("FFFFFFFF")).has_value()); // negative name length
}

TEST(FontRecord, SizesFromAFileAreKeptReadable) {
    struct Case {
        std::int32_t size, height;
        std::int32_t keptSize, keptHeight;
    };
    // The cases show the limits: a size above 72 becomes 72, 1 becomes 6, -5 becomes 0, and 0
    // stays 0. A nonzero height keeps its sign within magnitudes 8 to 96, and 0 stays 0.
    for (const Case c : {Case{11, -15, 11, -15}, Case{1000000, 0, 72, 0}, Case{1, 0, 6, 0},
                         Case{-5, std::numeric_limits<std::int32_t>::min(), 0, -96}, Case{0, 2, 0, 8},
                         Case{0, std::numeric_limits<std::int32_t>::max(), 0, 96}}) {
        FontRecord font;
        font.Size = c.size;
        font.Height = c.height;
        const std::optional<FontRecord> read = FontRecord::fromText(font.toText());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Size, c.keptSize) << c.size;
        EXPECT_EQ(read->Height, c.keptHeight) << c.height;
    }
}
