#pragma once

#include "audio/graph/SoundServer.h"

#include <QDialog>

#include <cstddef>
#include <optional>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace velmaru {

class LoopbackDeviceChoice;

// "バーチャルミックス設定": picks the output device the virtual mix captures. Each row holds a device's
// name and description ("name=description", the item's Qt::UserRole) and shows the description only.
// OK confirms the selected device as the one to remember; closing the window keeps the remembered
// device, yet the row selected then is still the one captured. The tick goes back to the choice
// however the window closes.
class TDialogSelectLoopback : public QDialog {
    Q_OBJECT

public:
    TDialogSelectLoopback(const std::vector<OutputDevice>& devices, LoopbackDeviceChoice& choice,
                          QWidget* parent = nullptr);

    // The row selected as the window closed; 0 when none was.
    int selectedRow() const;

    void done(int result) override;

private:
    LoopbackDeviceChoice& FChoice;
    QListWidget* ListBox1 = nullptr;
    QCheckBox* NextNone = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// Switching the virtual mix on: the device the choice picks by itself, or else the one picked in the
// dialog, shown modally. Nothing when there is no output device.
std::optional<std::size_t> chooseLoopbackDevice(QWidget* parent, const std::vector<OutputDevice>& devices,
                                                LoopbackDeviceChoice& choice, bool ctrlHeld);

// Whether Ctrl was held at the click (or key press) being handled: the modifiers the latest input event
// carried. The button's own click thus answers, whichever window had the focus before, with no
// keyboard hook of the program's own.
bool ctrlHeldAtClick();

} // namespace velmaru
