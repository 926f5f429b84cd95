#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QPainter;

namespace velmaru {

// Vertical level meter: a bar in three colour zones (A at the top, C at the bottom) with a peak
// line that holds loud readings for a while.
class TMusicGauge : public QWidget {
    Q_OBJECT

public:
    explicit TMusicGauge(QWidget* parent = nullptr);

    // Zone borders in percent of the scale.
    double ZoneAB() const { return FZoneAB; }
    void setZoneAB(double percent);
    double ZoneBC() const { return FZoneBC; }
    void setZoneBC(double percent);
    QColor ZoneAColor() const { return FZoneAColor; }
    void setZoneAColor(const QColor& color);
    QColor ZoneBColor() const { return FZoneBColor; }
    void setZoneBColor(const QColor& color);
    QColor ZoneCColor() const { return FZoneCColor; }
    void setZoneCColor(const QColor& color);

    bool PeakHold() const { return FPeakHold; }
    void setPeakHold(bool hold) { FPeakHold = hold; }
    // How long a peak stays, in ticks of the hold timer (kTickMs each).
    unsigned PeakHoldTime() const { return FPeakHoldTime; }
    void setPeakHoldTime(unsigned ticks) { FPeakHoldTime = ticks; }
    // Only readings at or above this percentage are held.
    double PeakThreshold() const { return FPeakThreshold; }
    void setPeakThreshold(double percent) { FPeakThreshold = percent; }
    // The held peak in percent; 0 when none is shown.
    double Peak() const { return FPeak; }

    int MaxValue() const { return FMaxValue; }
    void setMaxValue(int value);
    int MinValue() const { return FMinValue; }
    void setMinValue(int value);
    int Progress() const { return FProgress; }
    int BeforeProgress() const { return FBeforeProgress; }
    // Repaints on a changed reading: the meter thread's readings arrive at the display rate.
    void setProgress(int value);

    // One tick of the hold timer. The timer stands for all the ticks of a hold at once; tests may
    // tick one by one.
    void InterruptTick();
    static constexpr int kTickMs = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double percent() const;
    // Rows of the gauge's height that `percentOfScale` fills.
    double barRows(double percentOfScale) const;
    int yOf(double v) const;
    void renderBar();
    void paintLevel(QPainter& painter);
    void releaseDuePeak();
    // The reading no longer holds a kept peak's line: the line goes when the hold then running ends.
    void letKeptPeakGo();
    // Holds `percentOfScale` as the peak for the whole hold time from now.
    void holdPeak(double percentOfScale);
    // Whether a reading of `percentOfScale` would take the held peak up again on the row it holds.
    bool readingHoldsPeakLine(double percentOfScale) const;
    // The row the peak line of `peak` percent lights.
    int peakLineY(double peak) const;

    double FZoneAB = 80.0;
    double FZoneBC = 60.0;
    QColor FZoneAColor = Qt::red;
    QColor FZoneBColor = Qt::yellow;
    QColor FZoneCColor = QColorConstants::Svg::lime;
    bool FPeakHold = true;
    unsigned FPeakHoldTime = 1000;
    double FPeak = 0.0;
    QTimer FInterrupt{this}; // "PeakRelease"
    // A due peak that the readings keep taking up on its row, and when the hold they renew began.
    bool FPeakKept = false;
    std::chrono::steady_clock::time_point FKeptSince;
    double FPeakThreshold = 80.0;
    unsigned FPPTime = 0;
    int FMaxValue = 100;
    int FMinValue = 0;
    int FProgress = 0;
    int FBeforeProgress = 0;
    // The zone colours over the whole gauge; empty until painted after a change of size or zone.
    QImage FBar;
};

} // namespace velmaru

namespace velmaru {

// The level meters' common look: range min ... 0 in tenths of a dB, three zones, a peak held for
// 10 ticks from half scale up.
void styleLevelGauge(TMusicGauge& gauge, int minValue, double zoneAB, double zoneBC, const QColor& zoneA,
                     const QColor& zoneB, const QColor& zoneC);

} // namespace velmaru
