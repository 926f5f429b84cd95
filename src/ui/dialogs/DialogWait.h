#pragma once

#include <QDialog>

class QProgressBar;
class QTimer;

namespace velmaru {

// "Please wait": shown while a slow step runs (the board's address search). Its bar only shows that
// the program is alive: it advances by 10 every second and starts again after 100.
class TDialogWait : public QDialog {
    Q_OBJECT

public:
    explicit TDialogWait(QWidget* parent = nullptr);

    // The DJ cannot close it; the step that showed it does.
    void reject() override {}

private:
    void advance();

    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace velmaru
