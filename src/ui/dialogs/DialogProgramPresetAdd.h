#pragma once

#include "core/PresetStore.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace velmaru {

// Asks for a preset's name and the groups of values it keeps. OK with an empty name tells the user
// to give one and keeps the dialog open.
class TDialogProgramPresetAdd : public QDialog {
    Q_OBJECT

public:
    // Shows a short notice to the user; tests answer it themselves.
    using Notice = std::function<void(const QString& text)>;

    explicit TDialogProgramPresetAdd(QWidget* parent = nullptr);

    void setNotice(Notice notice) { FNotice = std::move(notice); }

    PresetGroups groups() const;
    void setGroups(const PresetGroups& groups);

    void accept() override;

    QLineEdit* EditName = nullptr;
    QCheckBox* CheckServer = nullptr;
    QCheckBox* CheckVolume = nullptr;
    QCheckBox* CheckProgram = nullptr;
    QCheckBox* CheckTonra = nullptr;
    QCheckBox* CheckTwitter = nullptr;
    QCheckBox* CheckShout = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    Notice FNotice;
};

} // namespace velmaru
