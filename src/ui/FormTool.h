#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;
struct Settings;

// The tool page: the live input's gate, limiter and DC-stop switch, which the relay loop applies;
// the decibel converter, the save-now button and the three-step emergency exit.
class TFormTool : public TPageForm {
    Q_OBJECT

public:
    explicit TFormTool(MixerControls& controls, QWidget* parent = nullptr);

    // Shows the gate and limiter keys of `settings`; collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

    // What the third step of the emergency exit does; by default the process ends at once with
    // exit code 0, saving nothing.
    void setEmergencyExit(std::function<void()> exit) { FEmergencyExit = std::move(exit); }

Q_SIGNALS:
    // "今すぐ設定保存": the main window saves every file it keeps.
    void saveNowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConverter();
    void buildEmergencyExit();
    void buildSaveNow();
    void EditdBSourceChange(const QString& text);
    void EditAmpSourceChange(const QString& text);

    // "dB 変換器": the box being typed in drives the other and is not rewritten meanwhile.
    QLineEdit* EditdBSource = nullptr;
    QLineEdit* EditAmpSource = nullptr;
    bool dBCriticalA = false; // the amplitude box has the focus
    bool dBCriticalB = false; // the decibel box has the focus
    // "ソフトウェア強制終了"
    QToolButton* SpeedBom1 = nullptr;
    QToolButton* SpeedBom2 = nullptr;
    QToolButton* SpeedBom3 = nullptr;
    std::function<void()> FEmergencyExit;

    // "ライブインレベル調整"; thresholds in tenths of a dB below full scale, 0 dB at the top.
    QCheckBox* CheckGate = nullptr;
    QSlider* TrackGate = nullptr;
    QCheckBox* CheckLimitter = nullptr;
    QSlider* TrackLimitter = nullptr;
};

} // namespace velmaru
