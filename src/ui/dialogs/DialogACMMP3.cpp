#include "ui/dialogs/DialogACMMP3.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaru {
namespace {

QPushButton* makeSwitchButton(QWidget* parent, const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setEnabled(false);
    button->setToolTip(QStringLiteral("このシステムにはこのコーデックがないため、使用できません。"));
    return button;
}

} // namespace

TDialogACMMP3::TDialogACMMP3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DialogACMMP3"));
    setWindowTitle(QStringLiteral("ACMコーデックの変更"));

    auto* warning =
        new QLabel(QStringLiteral("* レジストリに変更を加えます。注意して操作を行ってください。"), this);
    warning->setObjectName(QStringLiteral("Label1"));
    auto* professional =
        makeSwitchButton(this, QStringLiteral("Button1"),
                         QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更"));
    auto* advance =
        makeSwitchButton(this, QStringLiteral("Button2"),
                         QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addWidget(professional);
    layout->addWidget(advance);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace velmaru
