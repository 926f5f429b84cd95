#pragma once

#include <QProgressBar>

namespace velmaru {

// A progress bar drawn as a sunken frame and a flat fill, for figures that change every second.
// The style's own bar (gradients, rounded corners, antialiasing) costs several times the drawing
// and wakes the raster engine's helper threads at each repaint.
class FlatProgressBar : public QProgressBar {
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

    // The width of the fill inside a frame `inner` pixels wide.
    int fillWidth(int inner) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmaru
