#pragma once

#include "core/SettingsTable.h"

#include <QString>

namespace velmaru::board {

// The board's own settings, kept in "bbs.ini" of the program folder: read when the board opens,
// written when it closes.
struct BoardSettings {
    QString title = QStringLiteral("新しいスレッド");
    QString design; // the design file's name; a name not found selects the first design
    QString noNameHandle = QStringLiteral("名無しさん");
    bool requireName = false;
    bool requireMail = false;
    bool requireMessage = true;
    bool viewId = true;
    bool useNotifySound = true;
    QString notifySound = QStringLiteral("notify.wav");
    // The DJ's last own post, pre-filled in the owner view's form.
    QString masterName;
    QString masterMail;
};

const KeyTable<BoardSettings>& boardSettingsTable();

// "bbs.ini" through the same table mechanism as "settings.ini": CP932, keys it does not know kept,
// saved only when the program folder is writable.
class BoardSettingsFile : public TableFile<BoardSettings> {
public:
    explicit BoardSettingsFile(QString path);
};

} // namespace velmaru::board
