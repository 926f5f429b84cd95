#pragma once

#include "core/IniFile.h"
#include "core/Settings.h"

#include <QString>
#include <functional>
#include <vector>

namespace velmaru {

// One key of "settings.ini": where it lives, and how the file's text becomes the value the program
// holds and back. The table of these is the only place a key is spelled.
struct SettingKey {
    QString section;
    QString key;
    std::function<void(const IniFile&, Settings&)> load;
    std::function<void(IniFile&, const Settings&)> store;
};
using SettingsTable = std::vector<SettingKey>;

// Every key, section by section in the file's order; the window placement ("Form1") last.
const SettingsTable& settingsTable();

// Every key of the table from `ini`; a missing key or an unreadable number gives the table's default.
Settings readSettings(const IniFile& ini, const SettingsTable& table = settingsTable());
// Every key of the table into `ini`; other sections and keys stay as they are.
void writeSettings(IniFile& ini, const Settings& settings, const SettingsTable& table = settingsTable());

// "settings.ini": read once at start-up, written once at exit (and by the save-now button). The file
// is read whole, changed and written back whole, so keys it does not know survive.
class SettingsFile {
public:
    explicit SettingsFile(QString path, const SettingsTable& table = settingsTable());

    // A missing or unreadable file gives every key its default. Old mixing keys are converted and,
    // when the program folder is writable, the file is rewritten at once.
    Settings load() const;
    // Does nothing unless the program folder passed its write test.
    [[nodiscard]] SaveResult save(const Settings& settings) const;
    // The file as save() would write it.
    IniFile merged(const Settings& settings) const;

private:
    QString FPath;
    const SettingsTable& FTable;
};

} // namespace velmaru
