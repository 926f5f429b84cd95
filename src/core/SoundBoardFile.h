#pragma once

#include "core/HotKeyCode.h"
#include "core/IniFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velmaru {

// One pad of the sound board as "sound.ini" keeps it.
struct SoundPadRecord {
    HotKeyCode hotKey = hotkey::None;
    // Relative to the sound folder, "/" between folders.
    QString fileName;
    int volume = 50; // 0 ... 100

    bool operator==(const SoundPadRecord&) const = default;
};

// "sound.ini": section "Sound", keys "1" ... "10" hold each pad's 132-byte record in the INI's
// hexadecimal form; "Other"/"UseHotKey" whether the hot keys are on.
class SoundBoardFile {
public:
    static constexpr int PadCount = 10;
    static constexpr int RecordBytes = 132;
    // The record's name field holds this many UTF-16 code units.
    static constexpr int MaxNameLength = 64;

    // Little-endian: hot key (2 bytes), name (128 bytes, UTF-16, zero-padded), volume (2 bytes).
    // A name longer than the field is stored empty: cut short it would name another file, or none.
    static QByteArray encode(const SoundPadRecord& record);
    // Nothing unless exactly RecordBytes; the volume is limited to 0 ... 100.
    static std::optional<SoundPadRecord> decode(const QByteArray& record);
    static bool fits(const QString& fileName) { return fileName.size() <= MaxNameLength; }

    // Two upper-case hexadecimal digits a byte; reading takes either case and refuses anything else.
    static QString toHex(const QByteArray& bytes);
    static std::optional<QByteArray> fromHex(const QString& text);

    // Pad n is pads[n - 1]; a missing or unreadable key leaves it empty (the designed defaults).
    std::array<std::optional<SoundPadRecord>, PadCount> pads;
    bool useHotKey = false;

    static SoundBoardFile read(const IniFile& ini);
    // Pads without a record are left as they are in the file.
    void write(IniFile& ini) const;
};

// Every sound file under `folder` (".mp3", ".m4a", ".wav", ".ogg", sub-folders included), by its
// path relative to the folder so that files in sub-folders can be loaded again; sorted, so the
// lists keep one order. A missing folder gives none.
QStringList findSoundFiles(const QString& folder);

} // namespace velmaru
