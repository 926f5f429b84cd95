#pragma once

#include "core/HotKeyCode.h"

#include <QLineEdit>

namespace velmaru {

// A box that takes one key with its modifiers as a hot key and shows it. Keys without a
// virtual-key code are not taken; Backspace clears the box.
class THotKeyEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit THotKeyEdit(QWidget* parent = nullptr);

    HotKeyCode hotKey() const { return FHotKey; }
    void setHotKey(HotKeyCode code);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    HotKeyCode FHotKey = hotkey::None;
};

} // namespace velmaru
