#include "ui/widgets/HotKeyEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace velmaru {

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    // Typing sets the key; the text is only ever what the key is called.
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("なし"));
}

void THotKeyEdit::setHotKey(HotKeyCode code) {
    const QKeyCombination combination = qtFromHotKey(code);
    FHotKey = combination == QKeyCombination() ? hotkey::None : code;
    setText(FHotKey == hotkey::None ? QString()
                                    : QKeySequence(combination).toString(QKeySequence::NativeText));
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        setHotKey(hotkey::None);
        return;
    }
    // A modifier alone waits for the key that goes with it.
    if (const HotKeyCode code = hotKeyFromQt(event->key(), event->modifiers()); code != hotkey::None)
        setHotKey(code);
}

} // namespace velmaru
