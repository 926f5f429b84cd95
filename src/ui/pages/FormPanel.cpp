#include "ui/pages/FormPanel.h"

#include <QPainter>

namespace velmaru {

TFormPanel::TFormPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

TFormPanel::~TFormPanel() {
    // The form belongs to its owner, not to the panel: hand it back before the panel goes.
    SetForm(nullptr);
}

void TFormPanel::SetForm(QWidget* form) {
    setUpdatesEnabled(false);
    if (FForm) {
        FForm->hide();
        FForm->setParent(OldFormStyle.parent, OldFormStyle.flags);
    }
    FForm = form;
    if (form) {
        OldFormStyle = {form->windowFlags(), form->parentWidget()};
        form->setParent(this, Qt::Widget);
        layoutForm();
        form->show();
    }
    setUpdatesEnabled(true);
    update();
}

void TFormPanel::setCaption(const QString& caption) {
    FCaption = caption;
    update();
}

void TFormPanel::layoutForm() {
    if (FForm)
        FForm->setGeometry(contentsRect());
}

void TFormPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutForm();
}

void TFormPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (FCaption.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, FCaption);
}

} // namespace velmaru
