#include "ui/widgets/RoundLamp.h"

#include <QPainter>

namespace velmaru {

RoundLamp::RoundLamp(QColor colour, QWidget* parent) : QWidget(parent), FColour(colour) {
    setFixedSize(sizeHint());
}

void RoundLamp::setColour(QColor colour) {
    if (colour == FColour)
        return;
    FColour = colour;
    update();
}

void RoundLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(FColour);
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

} // namespace velmaru
