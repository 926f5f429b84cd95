#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QToolButton;

namespace velmaru {

class PadPlayer;
class THotKeyEdit;

// The sound board page ("サウンド"): ten pads, each a file of the program's "sound" folder with a
// volume, play and stop buttons and a hot key. The pads play through `pads`; the board's set-up
// is read from "sound.ini" when the page is first shown and written back when the page goes.
class TFormSound : public TPageForm {
    Q_OBJECT

public:
    static constexpr int PadCount = 10;

    explicit TFormSound(PadPlayer& pads, QWidget* parent = nullptr);
    // Writes "sound.ini" when the program folder is writable and the board was shown. The pads are not
    // touched: at exit they are gone before the page.
    ~TFormSound() override;

    // A key released anywhere in the program: while "ホットキー" is checked, presses the play
    // button of every pad with that hot key. Keys typed into a hot-key box only set it.
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    // Tells the user something; a message box unless replaced.
    void setNotice(std::function<void(const QString&)> notice) { FNotice = std::move(notice); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One pad's controls; design names "HotKey"n, "ComboBox"n, "TrackBar"n, and "SpeedButton"
    // 2n - 1 (play) and 2n (stop).
    struct PadControls {
        QLineEdit* number = nullptr;
        THotKeyEdit* hotKey = nullptr;
        QComboBox* files = nullptr;
        QSlider* volume = nullptr;
        QToolButton* play = nullptr;
        QToolButton* stop = nullptr;
    };

    void buildPad(int pad);
    PadControls& padControls(int pad) { return SoundSet[static_cast<std::size_t>(pad - 1)]; }
    // Lists the sound folder in every pad and applies "sound.ini"; only the first showing does.
    void fillBoard();
    void loadPad(int pad);
    void fileChosen(int pad);
    void save() const;

    PadPlayer& FPads;
    QCheckBox* HotEnable = nullptr;
    std::array<PadControls, PadCount> SoundSet;
    bool SearchDone = false;
    bool FToldNameTooLong = false;
    std::function<void(const QString&)> FNotice;
};

} // namespace velmaru
