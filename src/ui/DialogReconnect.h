#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace velmaru {

// The reconnect countdown shown after a lost connection: counts the seconds down and starts the
// broadcast again, until that succeeds or the user cancels.
class TDialogReconnect : public QDialog {
    Q_OBJECT

public:
    explicit TDialogReconnect(std::function<void()> startBroadcast, QWidget* parent = nullptr);

    // Shows the window and counts `seconds` down.
    void startCountdown(int seconds);
    bool counting() const;
    int FCount = 0;

    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> FStartBroadcast;
};

} // namespace velmaru
