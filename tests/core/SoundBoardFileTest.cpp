#include "core/SoundBoardFile.h"
#include "core/HotKeyCode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

QString padLine(int pad, const SoundPadRecord& record) {
    return QStringLiteral("%1=%2\r\n").arg(pad).arg(SoundBoardFile::toHex(SoundBoardFile::encode(record)));
}

} // namespace

TEST(HotKeyCode, MapsQtKeysToVirtualKeysAndBack) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        HotKeyCode code;
    };
    const Case cases[] = {
        {Qt::Key_Q, Qt::NoModifier, 0x0051},
        {Qt::Key_E, Qt::ControlModifier, 0x4045},
        {Qt::Key_7, Qt::ShiftModifier | Qt::AltModifier, 0xA037},
        {Qt::Key_F1, Qt::NoModifier, 0x0070},
        {Qt::Key_F24, Qt::ControlModifier | Qt::ShiftModifier, 0x6087},
        {Qt::Key_Space, Qt::NoModifier, 0x0020},
        {Qt::Key_Left, Qt::NoModifier, 0x0025},
        {Qt::Key_Down, Qt::AltModifier, 0x8028},
        {Qt::Key_0, Qt::KeypadModifier, 0x0060},
        {Qt::Key_3, Qt::KeypadModifier, 0x0063},
        {Qt::Key_9, Qt::KeypadModifier, 0x0069},
        {Qt::Key_Slash, Qt::KeypadModifier, 0x006F},
        {Qt::Key_Return, Qt::NoModifier, 0x000D},
        {Qt::Key_Comma, Qt::NoModifier, 0x00BC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotKeyFromQt(c.key, c.modifiers), c.code) << std::hex << c.code;
        EXPECT_EQ(qtFromHotKey(c.code), QKeyCombination(c.modifiers, static_cast<Qt::Key>(c.key)))
            << std::hex << c.code;
    }
}

TEST(HotKeyCode, ShiftedSymbolsAreTheirKeysAndUnmappableKeysAreNone) {
    EXPECT_EQ(hotKeyFromQt(Qt::Key_Exclam, Qt::ShiftModifier), 0x2031);
    EXPECT_EQ(hotKeyFromQt(Qt::Key_Question, Qt::ShiftModifier), 0x20BF);
    for (const int key : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_VolumeUp), 0})
        EXPECT_EQ(hotKeyFromQt(key, Qt::NoModifier), hotkey::None) << key;
    EXPECT_EQ(hotKeyFromQt(Qt::Key_Q, Qt::MetaModifier), hotkey::None);
    EXPECT_EQ(qtFromHotKey(hotkey::None), QKeyCombination());
    EXPECT_EQ(qtFromHotKey(0x4007), QKeyCombination()); // no key has code 7
}

TEST(HotKeyCode, AReleasedKeyPlaysEveryPadWithThatKeyAndNoneNeverMatches) {
    const HotKeyCode keys[] = {0x51, 0x4045, 0x51, 0, 0x52};
    EXPECT_EQ(padsForHotKey(keys, 0x51), (QList<int>{1, 3}));
    EXPECT_EQ(padsForHotKey(keys, 0x45), QList<int>{}); // E without Ctrl
    EXPECT_EQ(padsForHotKey(keys, 0x4045), QList<int>{2});
    EXPECT_EQ(padsForHotKey(keys, hotkey::None), QList<int>{});
}

TEST(SoundBoardFile, RecordIsLittleEndianWithAZeroPaddedUtf16Name) {
    const QByteArray bytes = SoundBoardFile::encode({0x4045, QStringLiteral("あa"), 100});
    ASSERT_EQ(bytes.size(), 132);
    EXPECT_EQ(bytes.left(6), QByteArray::fromHex("454042306100"));
    EXPECT_EQ(bytes.mid(6, 124), QByteArray(124, '\0'));
    EXPECT_EQ(bytes.right(2), QByteArray::fromHex("6400"));
    const QString hex = SoundBoardFile::toHex(bytes);
    EXPECT_EQ(hex.size(), 264);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(SoundBoardFile::decode(*SoundBoardFile::fromHex(hex)),
              (SoundPadRecord{0x4045, QStringLiteral("あa"), 100}));
}

TEST(SoundBoardFile, NameLongerThanTheFieldIsStoredEmptyNeverCutShort) {
    const QString fits(64, u'x');
    EXPECT_EQ(SoundBoardFile::decode(SoundBoardFile::encode({0x51, fits, 7}))->fileName, fits);
    const SoundPadRecord back = *SoundBoardFile::decode(SoundBoardFile::encode({0x51, fits + u'y', 7}));
    EXPECT_EQ(back, (SoundPadRecord{0x51, QString(), 7}));
}

TEST(SoundBoardFile, RoundTripThroughTheIniKeepsEveryPadAndTheSwitch) {
    // The hot keys as the board's key boxes take them: the keypad's ends among them.
    const QKeyCombination keys[SoundBoardFile::PadCount] = {
        Qt::Key_A,
        Qt::KeypadModifier | Qt::Key_0,
        Qt::KeypadModifier | Qt::Key_9,
        Qt::ControlModifier | Qt::Key_F12,
        Qt::Key_9,
        Qt::AltModifier | Qt::KeypadModifier | Qt::Key_5,
        Qt::ShiftModifier | Qt::Key_Left,
        Qt::Key_Comma,
        Qt::Key_Space,
        Qt::KeypadModifier | Qt::Key_Slash,
    };
    SoundBoardFile file;
    for (int i = 0; i < SoundBoardFile::PadCount; ++i) {
        const QKeyCombination key = keys[i];
        file.pads[static_cast<std::size_t>(i)] =
            SoundPadRecord{hotKeyFromQt(key.key(), key.keyboardModifiers()),
                           QStringLiteral("dir/jingle%1.wav").arg(i), i * 10};
    }
    file.useHotKey = true;
    IniFile ini;
    file.write(ini);
    EXPECT_TRUE(ini.text().contains(QStringLiteral("[Sound]\r\n1=4100640069")));
    const SoundBoardFile back = SoundBoardFile::read(IniFile::fromText(ini.text()));
    EXPECT_EQ(back.pads, file.pads);
    for (int i = 0; i < SoundBoardFile::PadCount; ++i) {
        ASSERT_TRUE(back.pads[static_cast<std::size_t>(i)]) << "pad " << i + 1;
        EXPECT_EQ(qtFromHotKey(back.pads[static_cast<std::size_t>(i)]->hotKey), keys[i]) << "pad " << i + 1;
    }
    EXPECT_TRUE(back.useHotKey);
}

TEST(SoundBoardFile, GarbageExtraKeysAndMissingKeysNeverBreakAPad) {
    QString text = QStringLiteral("[Sound]\r\n");
    text += padLine(1, {0x0051, QStringLiteral("a.wav"), 30});
    text += QStringLiteral("2=ZZ\r\n3=\r\n4=4545\r\n");                         // not a record
    text += QStringLiteral("5=") + QString(264, u'G') + QStringLiteral("\r\n"); // not hexadecimal
    text += QStringLiteral("6=") + QString(262, u'F') + QStringLiteral("\r\n"); // a byte short
    text += QStringLiteral("7=") + QString(264, u'f') + QStringLiteral("\r\n"); // volume beyond 100
    text += padLine(11, {0x52, QStringLiteral("b.wav"), 1}) + padLine(12, {0x53, QStringLiteral("c.wav"), 2});
    text += QStringLiteral("[Other]\r\nUseHotKey=junk\r\n");

    const SoundBoardFile file = SoundBoardFile::read(IniFile::fromText(text));
    EXPECT_EQ(file.pads[0], (SoundPadRecord{0x0051, QStringLiteral("a.wav"), 30}));
    for (std::size_t pad : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u})
        EXPECT_FALSE(file.pads[pad]) << "pad " << pad + 1;
    ASSERT_TRUE(file.pads[6]);
    EXPECT_EQ(file.pads[6]->volume, 100);
    EXPECT_FALSE(file.useHotKey);
}

TEST(SoundBoardFile, FindsSoundFilesInSubFoldersByTheirRelativePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("jingles/night")));
    for (const char* name : {"b.mp3", "A.WAV", "notes.txt", "jingles/c.ogg", "jingles/night/d.m4a"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(findSoundFiles(dir.path()),
              (QStringList{QStringLiteral("A.WAV"), QStringLiteral("b.mp3"), QStringLiteral("jingles/c.ogg"),
                           QStringLiteral("jingles/night/d.m4a")}));
    EXPECT_EQ(findSoundFiles(dir.filePath(QStringLiteral("missing"))), QStringList());
}
