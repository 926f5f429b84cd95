#include "ui/pages/PageForm.h"

#include "ui/pages/FormPanel.h"

#include <QCloseEvent>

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

} // namespace velmaru
