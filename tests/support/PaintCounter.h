#pragma once

#include <QEvent>
#include <QObject>

namespace velmaru::test {

// Counts the paint events of the widgets it is installed on as an event filter.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace velmaru::test
