/*
 * Turns each ScopeFrame into polylines for three GridPlots on the scope page. The first is a
 * stereo waveform over sample index, the second a stereo spectrum in decibels over log10
 * frequency, and the third a left-against-right Lissajous figure. buildControls sets each plot's
 * ranges and grid lines once. drawFrame then redraws only the plots whose check boxes are on. The
 * spectrum box is mirrored into an atomic flag that the meter thread reads, and turning any box
 * off clears its plot.
 */
#include "ui/pages/FormGraph.h"

#include "audio/meters/ScopeFrame.h"
#include "core/Levels.h"
#include "ui/widgets/GridPlot.h"
#include "ui/widgets/Placement.h"

#include <QCheckBox>
#include <QGroupBox>

#include <cmath>

namespace velmaru {
namespace {

// Bins below this sit under the spectrum's 31.6 Hz left edge.
constexpr std::size_t FirstSpectrumBin = 3;
// Keeps log10 finite for bins without any power.
constexpr double PowerFloor = 1e-300;
// Brings full scale (32767) inside the Lissajous range of +-1000 with room to spare.
constexpr int LissajousDivisor = 64;

const QColor LeftColor = QColorConstants::Svg::red;
const QColor RightColor = QColorConstants::Svg::green;
const QColor LissajousColor = QColorConstants::Svg::olive;

// Lets one point function serve both traces, so stereoPolylines can build left and right in the
// same pass.
enum class Channel { Left, Right };

// One red (left) and one green (right) polyline over indexes [from, to).
template <typename PointOf>
QList<GridPlot::Polyline> stereoPolylines(std::size_t from, std::size_t to, PointOf pointOf) {
    // The caller must keep from at or below to, because to - from is unsigned and sizes both
    // reservations.
    GridPlot::Polyline left{LeftColor, {}};
    GridPlot::Polyline right{RightColor, {}};
    left.points.reserve(static_cast<qsizetype>(to - from));
    right.points.reserve(static_cast<qsizetype>(to - from));
    for (std::size_t i = from; i < to; ++i) {
        left.points.append(pointOf(i, Channel::Left));
        right.points.append(pointOf(i, Channel::Right));
    }
    return {left, right};
}

QList<GridPlot::Polyline> wavePolylines(const ScopeFrame& frame) {
    // x is the sample index from 0 to ScopeFrames - 1 and y is the raw sample value, which fits
    // the wave plot's range of -32767 to 32767.
    return stereoPolylines(0, ScopeFrames, [&frame](std::size_t i, Channel channel) {
        return QPointF(static_cast<double>(i), channel == Channel::Left ? frame.left(i) : frame.right(i));
    });
}

QList<GridPlot::Polyline> spectrumPolylines(const ScopeFrame& frame) {
    return stereoPolylines(FirstSpectrumBin, ScopeBins, [&frame](std::size_t k, Channel channel) {
        const double power = channel == Channel::Left ? frame.leftPower[k] : frame.rightPower[k];
        // x is log10 of the bin frequency after levels::roundEven, and y is the power in dB. A bin
        // with zero power gives 10 * log10(1e-300) = -3000, far below the plot's floor of 0.
        return QPointF(std::log10(levels::roundEven(frame.binFrequency[k])),
                       10.0 * std::log10(power + PowerFloor));
    });
}

QList<GridPlot::Polyline> lissajousPolylines(const ScopeFrame& frame) {
    GridPlot::Polyline figure{LissajousColor, {}};
    figure.points.reserve(ScopeFrames);
    for (std::size_t i = 0; i < ScopeFrames; ++i)
        figure.points.append(QPointF(frame.left(i) / LissajousDivisor, frame.right(i) / LissajousDivisor));
    return {figure};
}

// Lines at 2 ... 9 times each decade from 10 Hz up, inside the axis.
QList<double> minorDecadeLines(double min, double max) {
    QList<double> lines;
    for (double decade = 10.0; decade < 100000.0; decade *= 10.0)
        for (int m = 2; m <= 9; ++m)
            if (const double v = std::log10(m * decade); v > min && v < max)
                lines.append(v);
    return lines;
}

struct PlotRange {
    double xMin;
    double xMax;
    double yMin;
    double yMax;
};

GridPlot* makePlot(QWidget* parent, const QString& objectName, QRect geometry, PlotRange range) {
    auto* plot = placeControl(new GridPlot(parent), objectName, geometry);
    plot->setXRange(range.xMin, range.xMax);
    plot->setYRange(range.yMin, range.yMax);
    return plot;
}

QCheckBox* makeSwitch(QWidget* parent, const QString& groupName, const QString& title,
                      const QString& checkName, QRect geometry) {
    auto* group = placeControl(new QGroupBox(title, parent), groupName, geometry);
    // Each switch starts checked, so every plot draws from the first frame, in step with
    // FSpectrumWanted's initial true.
    auto* check = placeControl(new QCheckBox(QStringLiteral("ON"), group), checkName, QRect(12, 24, 80, 22));
    check->setChecked(true);
    return check;
}

} // namespace

// log10Hz 2 gives "100", 3 gives 1000 / 1000 and so "1k", and 4.3 gives about 19953, which rounds
// to "20k".
QString spectrumAxisLabel(double log10Hz) {
    const double hz = std::pow(10.0, log10Hz);
    if (log10Hz < 3.0)
        return QString::number(std::lround(hz));
    return QString::number(std::lround(hz / 1000.0)) + QLatin1Char('k');
}

TFormGraph::TFormGraph(QWidget* parent)
    : TPageForm(QStringLiteral("FormGraph"), QStringLiteral("スコープ"), parent) {
    buildControls();
    // Only the atomic flag changes here; the meter thread picks it up with a relaxed load.
    connect(CheckSpectram, &QCheckBox::toggled, this,
            [this](bool on) { FSpectrumWanted.store(on, std::memory_order_relaxed); });
    // A switched-off plot goes blank at once instead of freezing on its last frame.
    for (auto [check, plot] : {std::pair{CheckWave, WavePlot}, std::pair{CheckSpectram, SpectrumPlot},
                               std::pair{CheckLisa, LissajousPlot}})
        connect(check, &QCheckBox::toggled, plot, [plot](bool on) {
            // Switching on does nothing at once; the plot fills at the next drawFrame.
            if (!on)
                plot->setPolylines({});
        });
}

void TFormGraph::buildControls() {
    resize(524, 377);

    WavePlot =
        makePlot(this, QStringLiteral("PaintBoxGrid1"), QRect(4, 4, 344, 168), {-30, 4096, -32767, 32767});
    // Nine vertical lines, at 0, 512, and so on up to 4096.
    QList<double> sampleLines;
    for (int x = 0; x <= 4096; x += 512)
        sampleLines.append(x);
    WavePlot->setXGridLines(sampleLines);
    WavePlot->setYGridLines({0.0}, {-16384.0, 16384.0});

    SpectrumPlot =
        makePlot(this, QStringLiteral("PaintBoxGrid2"), QRect(4, 176, 344, 197), {1.5, 4.34, 0, 150});
    SpectrumPlot->setXGridLines({2.0, 3.0, 4.0}, minorDecadeLines(1.5, 4.34));
    SpectrumPlot->setYGridLines({30.0, 60.0, 90.0, 120.0});
    SpectrumPlot->setXLabel(spectrumAxisLabel);

    LissajousPlot =
        makePlot(this, QStringLiteral("PaintBoxGrid3"), QRect(352, 4, 168, 168), {-1000, 1000, -1000, 1000});
    LissajousPlot->setXGridLines({0.0}, {-500.0, 500.0});
    LissajousPlot->setYGridLines({0.0}, {-500.0, 500.0});

    CheckWave = makeSwitch(this, QStringLiteral("GroupWave"), QStringLiteral("Wave"),
                           QStringLiteral("CheckWave"), QRect(352, 176, 168, 62));
    CheckSpectram = makeSwitch(this, QStringLiteral("GroupSpectram"), QStringLiteral("Spectram"),
                               QStringLiteral("CheckSpectram"), QRect(352, 243, 168, 62));
    CheckLisa = makeSwitch(this, QStringLiteral("GroupLissajous"), QStringLiteral("Lissajous"),
                           QStringLiteral("CheckLisa"), QRect(352, 310, 168, 62));
}

// Each plot is rebuilt from the whole frame on every call.
void TFormGraph::drawFrame(const ScopeFrame& frame) {
    if (CheckWave->isChecked())
        WavePlot->setPolylines(wavePolylines(frame));
    // A frame computed without spectra, for example just after the box is switched back on, leaves
    // the spectrum plot as it is until a frame carrying spectra arrives.
    if (CheckSpectram->isChecked() && frame.hasSpectra)
        SpectrumPlot->setPolylines(spectrumPolylines(frame));
    if (CheckLisa->isChecked())
        LissajousPlot->setPolylines(lissajousPolylines(frame));
}

} // namespace velmaru
