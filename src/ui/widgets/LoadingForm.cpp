#include "ui/widgets/LoadingForm.h"

#include <QPainter>

namespace velmaru {

TLoadingForm::TLoadingForm()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("LoadingForm"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(120, 32);
    startTimer(80);
}

void TLoadingForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 48, 220));
    painter.drawRoundedRect(rect(), 6, 6);
    // Five dots, one lit in turn.
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(i == FPhase % 5 ? QColor(0x4F, 0xC3, 0xF7) : QColor(110, 110, 120));
        painter.drawEllipse(QPointF(24 + i * 18, height() / 2.0), 5, 5);
    }
}

void TLoadingForm::timerEvent(QTimerEvent*) {
    ++FPhase;
    update();
}

} // namespace velmaru
