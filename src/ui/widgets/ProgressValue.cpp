#include "ui/widgets/ProgressValue.h"

#include <QProgressBar>

namespace velmaru {

void showProgressValue(QProgressBar& bar, int value) {
    if (bar.value() == value)
        return;
    // With updates off the bar's own repaint does nothing; turning them on again marks it for
    // the next paint.
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    bar.setUpdatesEnabled(true);
}

} // namespace velmaru
