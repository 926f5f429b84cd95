#include "ui/dialogs/DialogException.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmaru {

TDialogException::TDialogException(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("DialogException"));
    setWindowTitle(QStringLiteral("エラー"));
    EditMessage = new QPlainTextEdit(this);
    EditMessage->setObjectName(QStringLiteral("EditMessage"));
    EditMessage->setReadOnly(true);
    EditMessage->setAccessibleName(windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EditMessage);
    layout->addWidget(buttons);
    resize(360, 160);
}

void TDialogException::showError(const QString& text) {
    EditMessage->setPlainText(text);
    if (isVisible())
        return;
    show();
    QApplication::beep();
}

QString TDialogException::errorText() const {
    return EditMessage->toPlainText();
}

} // namespace velmaru
