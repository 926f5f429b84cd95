#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace velmaru {

class AudioRuntime;
class TMusicGauge;
struct MixerControls;
struct Settings;

// The tool page: the live input's gate, limiter and DC-stop switch, which the relay loop applies,
// its level gauge and automatic gain control; the decibel converter, the test-tone oscillator (to
// the DJ's output only), the save-now button and the three-step emergency exit.
class TFormTool : public TPageForm {
    Q_OBJECT

public:
    explicit TFormTool(AudioRuntime& runtime, QWidget* parent = nullptr);

    // Shows the gate and limiter keys of `settings`; collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

    // What the third step of the emergency exit does; by default the process ends at once with
    // exit code 0, saving nothing.
    void setEmergencyExit(std::function<void()> exit) { FEmergencyExit = std::move(exit); }

    // The live input's peak (0 ... 32767) for the gauge.
    void showLiveInPeak(int peak);

Q_SIGNALS:
    // "今すぐ設定保存": the main window saves every file it keeps.
    void saveNowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConverter();
    void buildEmergencyExit();
    void buildSaveNow();
    void buildOscillator();
    void buildLevels(MixerControls& controls);
    void OscillatorButtonToggled(bool on);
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
    // "オシレータ"
    QLineEdit* EditHz = nullptr;
    QComboBox* ComboWaveType = nullptr;
    QSlider* TrackWaveVol = nullptr;
    QToolButton* OscillatorButton = nullptr; // "SpeedButton1"
    // "ライブインレベル調整"
    TMusicGauge* LiveInGauge = nullptr; // "MusicGauge1"
    QCheckBox* CheckAGC = nullptr;

    AudioRuntime& FRuntime;

    // "ライブインレベル調整"; thresholds in tenths of a dB below full scale, 0 dB at the top.
    QCheckBox* CheckGate = nullptr;
    QSlider* TrackGate = nullptr;
    QCheckBox* CheckLimitter = nullptr;
    QSlider* TrackLimitter = nullptr;
};

} // namespace velmaru
