#include "ui/DialogACMMP3.h"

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

    Label1 = new QLabel(QStringLiteral("* レジストリに変更を加えます。注意して操作を行ってください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 =
        makeSwitchButton(this, QStringLiteral("Button1"),
                         QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更"));
    Button2 = makeSwitchButton(this, QStringLiteral("Button2"),
                               QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Button1);
    layout->addWidget(Button2);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace velmaru
