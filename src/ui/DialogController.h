#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

namespace velmaru {

class TMusicGauge;

// The hand controller: a small window with the master volume, its mute and the two output meters,
// for use during a broadcast. It mirrors the General page's master controls both ways.
class TDialogController : public QDialog {
    Q_OBJECT

public:
    explicit TDialogController(QWidget* parent = nullptr);

    QSlider* TrackBar1 = nullptr;
    QPushButton* MasterVolumeN = nullptr;
    QPushButton* SpeedMasterMute = nullptr;
    TMusicGauge* MusicGauge1 = nullptr;
    TMusicGauge* MusicGauge2 = nullptr;
    QLabel* Image1 = nullptr;

    // Without echo: setting what is already shown emits nothing.
    void setVolumePosition(int position);
    void setMute(bool mute);
    void setOnAir(bool onAir);
    void setLevels(int left, int right);

Q_SIGNALS:
    void volumePositionChanged(int position);
    void muteChanged(bool mute);
};

} // namespace velmaru
