#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velmaru {

class OfflineMode;
class RoundLamp;

// "オフラインモード": the offline mode's window, from the start to the end of one offline broadcast.
// Its servers listen for as long as the offline broadcast runs. Always on top, without title-bar buttons; it
// cannot be closed by the DJ, only by the end of the broadcast.
class TDialogOffline : public QDialog {
    Q_OBJECT

public:
    // Shows and steers `offline`, which outlives the window.
    explicit TDialogOffline(OfflineMode& offline, QWidget* parent = nullptr);

    OfflineMode& offlineMode() { return FOffline; }

public Q_SLOTS:
    void reject() override {}

private:
    void BitPlayClick();
    void BitStopClick();
    void SpeedRecordToggled(bool down);
    void SpeedRecPlayToggled(bool down);
    void showRates(qint64 receivedBytes, qint64 playedBytes);
    void showQueue();

    OfflineMode& FOffline;
    QSpinBox* SpinQueue = nullptr;
    QPushButton* BitPlay = nullptr;
    QPushButton* BitStop = nullptr;
    QLabel* FPlayState = nullptr; // "Bufferring"
    QLabel* LabelReceive = nullptr;
    QProgressBar* ProgressBarReceive = nullptr;
    QLabel* LabelPlaying = nullptr;
    QProgressBar* ProgressBarPlaying = nullptr;
    QPushButton* SpeedRecord = nullptr;
    QPushButton* SpeedRecPlay = nullptr;
    RoundLamp* RecordingLamp = nullptr;   // "Shape1"
    QPlainTextEdit* ReadmeText = nullptr; // "Memo1"
    QTimer* FQueueTimer = nullptr;        // "Timer1"
};

} // namespace velmaru
