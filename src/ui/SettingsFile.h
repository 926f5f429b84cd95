#pragma once

#include "core/FontRecord.h"

#include <QString>
#include <optional>

class QComboBox;

namespace velmaru {

class IniFile;
class TFormAdvance;
class TFormEffect;
class TFormGeneral;
class TFormInternal;
class TFormStream;
class TFormTool;

// Values the settings file holds for windows that keep them without showing them yet.
struct HeldSettings {
    bool CustomUseURL = false;
    bool CustomUseFile = false;
    bool CustomUseWindowClass = false;
    QString URL;
    QString File;
    QString WindowClass;
    bool CustomDisable = true;
    bool VMixNextNone = false;
    QString VMixLastID;
    bool NotVerCheck = false;
    QString NaishoCode;
    std::optional<FontRecord> Font;
};

// The controls that hold the settings: the controls themselves are the in-memory copy.
struct SettingsTargets {
    TFormGeneral& General;
    TFormAdvance& Advance;
    TFormStream& Stream;
    TFormInternal& Internal;
    TFormEffect& Effect;
    TFormTool& Tool;
    QComboBox& DevCombo;
    HeldSettings& Held;
};

// "settings.ini": read once at start-up straight into the controls, written at exit. The file is
// read whole, changed and written back whole, so keys it does not know survive.
class TSettingsFile {
public:
    TSettingsFile(QString path, SettingsTargets targets);

    // A missing or unreadable file gives every key its default. Old mixing keys are converted
    // and, when the folder is writable, the file is rewritten at once.
    void LoadSettings();
    // Does nothing unless the program folder passed its write test.
    void SaveSettings();

    // For tests and the save-now button: the file as it would be written.
    IniFile merged() const;

private:
    void convertOldMixingKeys(IniFile& ini);
    void load(const IniFile& ini);
    void store(IniFile& ini) const;

    QString FPath;
    SettingsTargets FTargets;
};

} // namespace velmaru
