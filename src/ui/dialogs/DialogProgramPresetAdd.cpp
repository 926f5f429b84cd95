#include "ui/dialogs/DialogProgramPresetAdd.h"

#include "core/MessageCatalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaru {
namespace {

QCheckBox* makeCheck(QGroupBox* group, const char* objectName, const QString& caption) {
    auto* check = new QCheckBox(caption, group);
    check->setObjectName(QLatin1String(objectName));
    return check;
}

void showNotice(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

TDialogProgramPresetAdd::TDialogProgramPresetAdd(QWidget* parent)
    : QDialog(parent), FNotice([this](const QString& text) { showNotice(this, text); }) {
    setObjectName(QStringLiteral("DialogProgramPresetAdd"));
    setWindowTitle(QStringLiteral("プリセットの追加・置換"));

    auto* nameLabel = new QLabel(QStringLiteral("プリセット名"), this);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    nameLabel->setBuddy(EditName);

    auto* group = new QGroupBox(QStringLiteral("使用するデータ"), this);
    group->setObjectName(QStringLiteral("GroupUse"));
    CheckServer = makeCheck(group, "CheckServer", QStringLiteral("サーバー設定"));
    CheckVolume = makeCheck(group, "CheckVolume", QStringLiteral("マスタ音量"));
    CheckProgram = makeCheck(group, "CheckProgram", QStringLiteral("基本番組情報"));
    CheckTonra = makeCheck(group, "CheckTonra", QStringLiteral("トンラ専用情報"));
    CheckTwitter = makeCheck(group, "CheckTwitter", QStringLiteral("Twitter連携情報"));
    CheckShout = makeCheck(group, "CheckShout", QStringLiteral("SHOUTCast専用情報"));
    auto* checks = new QGridLayout(group);
    checks->addWidget(CheckServer, 0, 0);
    checks->addWidget(CheckVolume, 0, 1);
    checks->addWidget(CheckProgram, 1, 0);
    checks->addWidget(CheckTonra, 1, 1);
    checks->addWidget(CheckTwitter, 2, 0);
    checks->addWidget(CheckShout, 2, 1);

    auto* buttons = new QDialogButtonBox(this);
    ButtonOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = buttons->addButton(QDialogButtonBox::Cancel);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TDialogProgramPresetAdd::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDialogProgramPresetAdd::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(EditName);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
}

PresetGroups TDialogProgramPresetAdd::groups() const {
    return {CheckServer->isChecked(), CheckVolume->isChecked(), CheckProgram->isChecked(),
            CheckTonra->isChecked(),  CheckShout->isChecked(),  CheckTwitter->isChecked()};
}

void TDialogProgramPresetAdd::setGroups(const PresetGroups& groups) {
    CheckServer->setChecked(groups.Server);
    CheckVolume->setChecked(groups.Volume);
    CheckProgram->setChecked(groups.Program);
    CheckTonra->setChecked(groups.Tonra);
    CheckShout->setChecked(groups.Shout);
    CheckTwitter->setChecked(groups.Twitter);
}

void TDialogProgramPresetAdd::accept() {
    if (EditName->text().trimmed().isEmpty()) {
        FNotice(message(u"MSG_NEED_PRESET_NAME"));
        EditName->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace velmaru
