#pragma once

#include "core/IniFile.h"

#include <QString>
#include <QStringList>

namespace velmaru {

// The DJ name of a fresh installation.
QString defaultDjName();

// Which groups of values a preset carries, with the values a preset without the flag gets.
struct PresetGroups {
    bool Server = false;
    bool Volume = false;
    bool Program = true;
    bool Tonra = true; // the directory service's own values: DJ name and character set
    bool Shout = true;
    bool Twitter = true;

    bool operator==(const PresetGroups&) const = default;
};

// The microblog account a preset remembers. Nothing but tweet composition reads these, so they
// stay the file's text and go back unchanged.
struct TweetAccount {
    QString TwEncryptedAccessToken;
    QString TwEncryptedAccessTokenSecret;
    QString TwUserID;
    QString TwScreenName;
    QString TwLoginDate = QStringLiteral("0");
    QString TwTokenFingerPrint;
    QString AutoTweetOnStart = QStringLiteral("1");
    QString ConfirmBeforePost = QStringLiteral("1");
    QString TonraTweetType = QStringLiteral("0");
    QString TweetDelay = QStringLiteral("10");
    QString TweetTemplate;

    // The values above with the catalogue's tweet template.
    static TweetAccount defaults();

    bool operator==(const TweetAccount&) const = default;
};

// One preset as the General page uses it; every field starts at its missing-key value.
struct ProgramPreset {
    PresetGroups Use;
    // Server group.
    QString Server;
    int Port = 8000;
    int Type = 0;
    // Volume group: the master gain in dB, as the page's value box shows it.
    double Volume = 0;
    bool Mute = false;
    // Program group.
    QString Title;
    QString Genre;
    QString Explain;
    QString URL;
    QString Mount;
    bool PublicServer = true;
    // Directory group.
    QString DJ = defaultDjName();
    QString Charset = QStringLiteral("Shift-JIS");
    // SHOUTcast group.
    QString ICQ;
    QString AIM;
    QString IRC;
    // Tweet-account group.
    TweetAccount Tweet = TweetAccount::defaults();
};

// "preset.ini": one section per preset, named after it. The file is read once and held in memory;
// every change rewrites it whole, and only when the program folder passed its write test.
class PresetStore {
public:
    explicit PresetStore(QString path);

    QString path() const { return FPath; }
    // Preset names in file order.
    QStringList names() const { return FIni.sections(); }
    // A missing preset or key reads as its missing-key value; the server falls back to the
    // directory service's standard server.
    ProgramPreset read(const QString& name) const;
    // Replaces the preset: its flags, then the keys of each group it uses.
    void write(const QString& name, const ProgramPreset& preset);
    void erase(const QString& name);
    // Writes the file when the program folder is writable.
    [[nodiscard]] SaveResult saveIfWritable() const;

private:
    QString FPath;
    IniFile FIni;
};

} // namespace velmaru
