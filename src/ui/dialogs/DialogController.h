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

    // Without echo: setting what is already shown emits nothing.
    void setVolumePosition(int position);
    void setMute(bool mute);
    void setOnAir(bool onAir);
    void setLevels(int left, int right);

Q_SIGNALS:
    void volumePositionChanged(int position);
    void muteChanged(bool mute);

private:
    // Design names in quotes; they stay the object names.
    QSlider* FVolumeTrack = nullptr;    // "TrackBar1"
    QPushButton* FNeutral = nullptr;    // "MasterVolumeN"
    QPushButton* FMute = nullptr;       // "SpeedMasterMute"
    TMusicGauge* FLeftGauge = nullptr;  // "MusicGauge1"
    TMusicGauge* FRightGauge = nullptr; // "MusicGauge2"
    QLabel* FOnAirPicture = nullptr;    // "Image1"
};

} // namespace velmaru
