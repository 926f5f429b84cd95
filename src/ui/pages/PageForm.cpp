#include "ui/pages/PageForm.h"

#include "ui/pages/FormPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

namespace velmaru {

TPageForm::TPageForm(const QString& objectName, const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    // Opaque, so the panel's "floating" caption never shows through a docked page.
    setAutoFillBackground(true);
}

void TPageForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && floating())
        Q_EMIT closedWhileFloating(this);
}

void TPageForm::keyPressEvent(QKeyEvent* event) {
    // Buttons leave Return to their window (only a dialog's push buttons take it), so it arrives here
    // from the focused one.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (enter && button && isAncestorOf(button) && button->isEnabled()) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace velmaru
