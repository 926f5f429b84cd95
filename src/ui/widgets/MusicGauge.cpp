#include "ui/widgets/MusicGauge.h"

#include "core/Levels.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace velmaru {

TMusicGauge::TMusicGauge(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted each time: nothing beneath needs repainting with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Peak release counts ticks of the platform's default timer resolution, about 16 ms, so a hold
    // of 10 ticks lasts about a sixth of a second. Rather than tick while a peak is held (a steady
    // tone holds one for ever), one timer is set for the whole hold each time the peak is raised and
    // stands for the ticks it covers: a gauge costs no wake-ups until its peak is due to go.
    FInterrupt.setObjectName(QStringLiteral("PeakRelease"));
    FInterrupt.setSingleShot(true);
    connect(&FInterrupt, &QTimer::timeout, this, [this] {
        FPPTime = std::max(FPPTime, FPeakHoldTime);
        releaseDuePeak();
    });
}

void TMusicGauge::setZoneAB(double percent) {
    FZoneAB = percent;
    FBar = QImage();
    update();
}

void TMusicGauge::setZoneBC(double percent) {
    FZoneBC = percent;
    FBar = QImage();
    update();
}

void TMusicGauge::setZoneAColor(const QColor& color) {
    FZoneAColor = color;
    FBar = QImage();
    update();
}

void TMusicGauge::setZoneBColor(const QColor& color) {
    FZoneBColor = color;
    FBar = QImage();
    update();
}

void TMusicGauge::setZoneCColor(const QColor& color) {
    FZoneCColor = color;
    FBar = QImage();
    update();
}

void TMusicGauge::setMaxValue(int value) {
    FMaxValue = value;
    update();
}

void TMusicGauge::setMinValue(int value) {
    FMinValue = value;
    update();
}

void TMusicGauge::setProgress(int value) {
    const double before = percent();
    FBeforeProgress = FProgress;
    FProgress = value;
    // Repaint only when the picture changes: the bar's height in whole rows, or a peak line that
    // rises. A reading that only renews the held peak skips it; the release repaints, and that
    // paint takes the reading up again, so the line stays where it is.
    const double now = percent();
    const bool peakRises = FPeakHold && now >= FPeakThreshold && now > FPeak;
    if (barRows(now) != barRows(before) || peakRises)
        update();
    if (FPeakKept && !peakRises && !readingHoldsPeakLine(now))
        letKeptPeakGo();
}

void TMusicGauge::InterruptTick() {
    ++FPPTime;
    releaseDuePeak();
}

void TMusicGauge::releaseDuePeak() {
    if (FPPTime < FPeakHoldTime || FPeak <= 0.0)
        return;
    // The paint after a release takes the reading up as the new peak. Where that puts the line on
    // the row it holds now, the picture stays as it is: the hold starts anew without a repaint, or a
    // steady tone would redraw both meters at every release.
    // Nor does it wake up at each renewed hold: the line is kept, without a timer, until a reading
    // leaves its row (setProgress), and then goes when the hold running at that moment would end.
    const double now = percent();
    if (readingHoldsPeakLine(now)) {
        if (!std::exchange(FPeakKept, true))
            FKeptSince = std::chrono::steady_clock::now();
        FInterrupt.stop();
        return;
    }
    update();
    FPeak = 0.0;
    FPPTime = 0;
    FPeakKept = false;
    FInterrupt.stop();
}

void TMusicGauge::letKeptPeakGo() {
    using namespace std::chrono;
    FPeakKept = false;
    FPPTime = 0;
    const milliseconds hold{static_cast<std::int64_t>(FPeakHoldTime) * kTickMs};
    const milliseconds held = duration_cast<milliseconds>(steady_clock::now() - FKeptSince);
    const milliseconds left = hold.count() > 0 ? hold - held % hold : milliseconds{0};
    FInterrupt.start(static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 24)));
}

void TMusicGauge::holdPeak(double percentOfScale) {
    FPeak = percentOfScale;
    FPPTime = 0;
    FPeakKept = false;
    FInterrupt.start(static_cast<int>(std::min<unsigned>(FPeakHoldTime, 1u << 20)) * kTickMs);
}

bool TMusicGauge::readingHoldsPeakLine(double percentOfScale) const {
    return FPeakHold && percentOfScale >= FPeakThreshold && peakLineY(percentOfScale) == peakLineY(FPeak);
}

int TMusicGauge::peakLineY(double peak) const {
    return yOf(peak / 100.0 * height());
}

void TMusicGauge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FBar = QImage();
}

void TMusicGauge::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    if (FBar.isNull())
        renderBar();
    QPainter painter(this);
    paintLevel(painter);
}

double TMusicGauge::percent() const {
    if (FMaxValue == FMinValue)
        return 0.0;
    const double p = 100.0 * (FProgress - FMinValue) / static_cast<double>(FMaxValue - FMinValue);
    return std::clamp(p, 0.0, 100.0);
}

double TMusicGauge::barRows(double percentOfScale) const {
    return levels::roundEven(height() * percentOfScale / 100.0);
}

// Heights count up from the bottom edge.
int TMusicGauge::yOf(double v) const {
    return static_cast<int>(levels::roundEven(height() - v));
}

// The zone colours, bottom to top: what the lit rows show. It changes only with the size or a zone.
void TMusicGauge::renderBar() {
    const int w = width();
    const int h = height();
    FBar = QImage(size(), QImage::Format_RGB32);
    QPainter bar(&FBar);
    bar.fillRect(FBar.rect(), FZoneAColor);
    const auto fillUpTo = [&](int y, const QColor& color) {
        bar.fillRect(QRect(0, y, w, std::max(0, h - y)), color);
    };
    fillUpTo(yOf(barRows(FZoneAB)), FZoneBColor);
    fillUpTo(yOf(barRows(FZoneBC)), FZoneCColor);
}

// Black, with the level bar and the held peak line lit in the zone colours beneath them (a white
// level ANDed with the zone bar), and a black outline along the top and left edges.
void TMusicGauge::paintLevel(QPainter& painter) {
    const int w = width();
    const int h = height();
    const double p = percent();
    const auto lightRows = [&](int y, int rows) {
        const QRect lit = QRect(0, y, w, rows).intersected(rect());
        if (!lit.isEmpty())
            painter.drawImage(lit.topLeft(), FBar, lit);
    };

    painter.fillRect(rect(), Qt::black);
    const int top = yOf(barRows(p));
    lightRows(top, h - top);
    if (FPeakHold) {
        if (p >= FPeakThreshold && p >= FPeak)
            holdPeak(p);
        if (FPeak > 0.0)
            lightRows(peakLineY(FPeak), 1);
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, w, h + 1);
}

} // namespace velmaru

namespace velmaru {

void styleLevelGauge(TMusicGauge& gauge, int minValue, double zoneAB, double zoneBC, const QColor& zoneA,
                     const QColor& zoneB, const QColor& zoneC) {
    gauge.setMinValue(minValue);
    gauge.setMaxValue(0);
    gauge.setZoneAB(zoneAB);
    gauge.setZoneBC(zoneBC);
    gauge.setZoneAColor(zoneA);
    gauge.setZoneBColor(zoneB);
    gauge.setZoneCColor(zoneC);
    gauge.setPeakHold(true);
    gauge.setPeakHoldTime(10);
    gauge.setPeakThreshold(50);
    gauge.setProgress(minValue);
}

} // namespace velmaru
