#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmaru {

// The reconnect countdown after a lost connection. The broadcast session counts; this window shows
// the seconds left, and cancelling it (its button, or closing it in any way) cancels the countdown.
class TDialogReconnect : public QDialog {
    Q_OBJECT

public:
    explicit TDialogReconnect(QWidget* parent = nullptr);

    // The session's countdown began, ticked or ended; ending hides the window without cancelling.
    void showCountdown();
    void showSecondsLeft(int seconds);
    void endCountdown();

Q_SIGNALS:
    void cancelled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* FSecondsLeft = nullptr; // "Label2"
    QPushButton* FCancel = nullptr; // "BitBtn1"
};

} // namespace velmaru
