#pragma once

#include <QByteArray>
#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velmaru {

class OfflineMode;
class RoundLamp;
class SoundServer;

// "オフラインモード": the offline test's window, from the start to the end of one offline broadcast.
// Its servers listen from construction. Always on top, without title-bar buttons; it cannot be
// closed by the DJ, only by the end of the broadcast.
class TDialogOffline : public QDialog {
    Q_OBJECT

public:
    TDialogOffline(const SoundServer* output, std::function<QByteArray()> oggHeaderPages,
                   QWidget* parent = nullptr);
    ~TDialogOffline() override;

    OfflineMode& offlineMode() { return *FOffline; }

public Q_SLOTS:
    void reject() override {}

private:
    void BitPlayClick();
    void BitStopClick();
    void SpeedRecordToggled(bool down);
    void SpeedRecPlayToggled(bool down);
    void showRates(qint64 receivedBytes, qint64 playedBytes);
    void showQueue();

    std::unique_ptr<OfflineMode> FOffline;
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
