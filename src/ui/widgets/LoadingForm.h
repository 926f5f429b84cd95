#pragma once

#include <QWidget>

namespace velmaru {

// The small "loading" indicator shown over the page area while the pages are docked.
class TLoadingForm : public QWidget {
    Q_OBJECT

public:
    TLoadingForm();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int FPhase = 0;
};

} // namespace velmaru
