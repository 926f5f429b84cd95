#include "ui/widgets/FlatProgressBar.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace velmaru {

int FlatProgressBar::fillWidth(int inner) const {
    const qint64 span = static_cast<qint64>(maximum()) - minimum();
    if (span <= 0 || inner <= 0)
        return 0;
    const qint64 done = std::clamp<qint64>(static_cast<qint64>(value()) - minimum(), 0, span);
    return static_cast<int>(done * inner / span);
}

void FlatProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    qDrawShadePanel(&painter, rect(), colours, true, 1, &colours.brush(QPalette::Base));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int width = fillWidth(inner.width());
    if (width > 0)
        painter.fillRect(QRect(inner.topLeft(), QSize(width, inner.height())),
                         colours.brush(QPalette::Highlight));
}

} // namespace velmaru
