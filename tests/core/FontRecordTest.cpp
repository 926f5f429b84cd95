#include "core/FontRecord.h"

#include <gtest/gtest.h>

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
    withColon.replace(text.indexOf(QStringLiteral("4A00")), 4, QStringLiteral("4:00"));
    EXPECT_EQ(FontRecord::fromText(withColon + QLatin1Char('7')), font);
    EXPECT_FALSE(FontRecord::fromText(text.left(text.size() - 2)).has_value()); // cut short
    EXPECT_FALSE(FontRecord::fromText(QString()).has_value());
    EXPECT_FALSE(FontRecord::fromText(QStringLiteral("FFFFFFFF")).has_value()); // negative name length
}
