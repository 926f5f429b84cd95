#include "ui/dialogs/DialogCustomMetadata.h"

#include "core/Settings.h"
#include "ui/widgets/MixingChannel.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velmaru {
namespace {

using Kind = CustomMetaSource::Kind;

// "All Files(*.*)": on this platform "*" is what matches every name, with a dot or without.
const QString kAllFiles = QStringLiteral("All Files(*)");

} // namespace

TDialogCustomMetadata::TDialogCustomMetadata(QWidget* parent)
    : QDialog(parent), FChooseFile([](QWidget* owner, const QString& filter) {
          return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
      }) {
    setObjectName(QStringLiteral("DialogCustomMetadata"));
    setWindowTitle(QStringLiteral("カスタムメタデータ"));
    setFixedSize(360, 178);

    auto* group = placeControl(new QGroupBox(QStringLiteral("ソース"), this), QStringLiteral("GroupSource"),
                               QRect(8, 8, 344, 126));
    FChoices = new QButtonGroup(this);
    const auto choice = [&](Kind kind, const QString& name, const QString& caption, int y) {
        auto* radio = placeControl(new QRadioButton(caption, group), name, QRect(10, y, 116, 22));
        FChoices->addButton(radio, static_cast<int>(kind));
        return radio;
    };
    // A box is named after the choice beside it.
    const auto edit = [&](const QRadioButton* radio, const QString& name, int y, int width) {
        auto* box = placeControl(new QLineEdit(group), name, QRect(128, y, width, 22));
        box->setAccessibleName(radio->text());
        return box;
    };
    RadioURL = choice(Kind::Url, QStringLiteral("RadioURL"), QStringLiteral("URL"), 22);
    EditURL = edit(RadioURL, QStringLiteral("EditURL"), 22, 206);
    RadioFile = choice(Kind::File, QStringLiteral("RadioFile"), QStringLiteral("ファイル"), 48);
    EditFile = edit(RadioFile, QStringLiteral("EditFile"), 48, 170);
    auto* browse = placeControl(new QPushButton(QStringLiteral("..."), group),
                                QStringLiteral("ButtonSelectFile"), QRect(302, 48, 32, 22));
    connect(browse, &QPushButton::clicked, this, &TDialogCustomMetadata::chooseFile);
    RadioWindowClass =
        choice(Kind::WindowClass, QStringLiteral("RadioWindowClass"), QStringLiteral("ウインドウクラス"), 74);
    EditWindowClass = edit(RadioWindowClass, QStringLiteral("EditWindowClass"), 74, 206);
    RadioDisabled = choice(Kind::Disabled, QStringLiteral("RadioDisabled"), QStringLiteral("無効"), 100);
    RadioDisabled->setChecked(true);

    auto* ok = placeControl(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("ButtonOK"),
                            QRect(272, 142, 80, 28));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TDialogCustomMetadata::apply(const MetaSettings& settings) {
    Kind kind = Kind::Disabled;
    for (const auto& [stored, storedKind] :
         {std::pair{settings.customUseURL, Kind::Url}, std::pair{settings.customUseFile, Kind::File},
          std::pair{settings.customUseWindowClass, Kind::WindowClass},
          std::pair{settings.customDisable, Kind::Disabled}}) {
        if (stored)
            kind = storedKind;
    }
    FChoices->button(static_cast<int>(kind))->setChecked(true);
    EditURL->setText(settings.url);
    EditFile->setText(settings.file);
    EditWindowClass->setText(settings.windowClass);
}

void TDialogCustomMetadata::collect(MetaSettings& settings) const {
    settings.customUseURL = RadioURL->isChecked();
    settings.customUseFile = RadioFile->isChecked();
    settings.customUseWindowClass = RadioWindowClass->isChecked();
    settings.customDisable = RadioDisabled->isChecked();
    settings.url = EditURL->text();
    settings.file = EditFile->text();
    settings.windowClass = EditWindowClass->text();
}

CustomMetaSource TDialogCustomMetadata::source() const {
    return {static_cast<Kind>(FChoices->checkedId()), EditURL->text(), EditFile->text(),
            EditWindowClass->text()};
}

void TDialogCustomMetadata::chooseFile() {
    const QString path = FChooseFile(this, kAllFiles);
    if (!path.isEmpty())
        EditFile->setText(path);
}

} // namespace velmaru
