#pragma once

#include "core/SettingsTable.h"

#include <QString>

namespace velmaru::board {

// The board's own settings, kept in "bbs.ini" of the program folder: read when the board opens,
// written when it closes. Fields are named as their keys.
struct BoardSettings {
    QString Title = QStringLiteral("新しいスレッド");
    QString Design; // the design file's name; a name not found selects the first design
    QString NoNameHandle = QStringLiteral("名無しさん");
    bool RequireName = false;
    bool RequireMail = false;
    bool RequireMsg = true;
    bool ViewID = true;
    bool UseNotifySound = true;
    QString NotifySound = QStringLiteral("notify.wav");
    // The DJ's last own post, pre-filled in the owner view's form.
    QString MasterName;
    QString MasterMail;
};

const KeyTable<BoardSettings>& boardSettingsTable();

// "bbs.ini" through the same table mechanism as "settings.ini": CP932, keys it does not know kept,
// saved only when the program folder is writable.
class BoardSettingsFile : public TableFile<BoardSettings> {
public:
    explicit BoardSettingsFile(QString path);
};

} // namespace velmaru::board
