/*
 * Checks the scope page's fixed layout, then feeds it synthetic stereo frames and inspects the
 * polylines left in its three GridPlot widgets. The fixture builds a fresh TFormGraph per test and
 * finds child widgets by object name. Its show() helper runs the analyser only when the page asks
 * for a spectrum, then hands the frame to drawFrame. Tests read each plot's polylines, or its
 * rendered pixels, to confirm waveform, spectrum and Lissajous output and how the ON switches gate
 * them.
 */
#include "ui/pages/FormGraph.h"
#include "audio/meters/ScopeFrame.h"
#include "ui/widgets/GridPlot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace velmaru;

namespace {

// The two test signals: all-zero samples, or a full-scale tone.
enum class Sound { Silent, Sine };

std::int16_t sample(Sound sound, std::size_t i) {
    if (sound == Sound::Silent)
        return 0;
    // A 1 kHz sine sampled at 44.1 kHz, so one period lasts about 44.1 samples; i = 0 gives 0 and
    // peaks round to within a few counts of 32767.
    return static_cast<std::int16_t>(
        std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 44100.0)));
}

ScopeFrame frameOf(Sound left, Sound right) {
    ScopeFrame frame;
    // Samples are interleaved, left at even indices and right at odd ones, for ScopeFrames stereo
    // pairs.
    for (std::size_t i = 0; i < ScopeFrames; ++i) {
        frame.samples[2 * i] = sample(left, i);
        frame.samples[2 * i + 1] = sample(right, i);
    }
    return frame;
}

class FormGraphTest : public ::testing::Test {
protected:
    // A new page per test keeps switch states from leaking between tests, since several tests
    // uncheck boxes.
    void SetUp() override { page = std::make_unique<TFormGraph>(); }

    // findChild yields null for a missing name, which the layout test asserts against before
    // dereferencing.
    GridPlot* plot(const char* name) const { return page->findChild<GridPlot*>(QLatin1String(name)); }
    QCheckBox* check(const char* name) const { return page->findChild<QCheckBox*>(QLatin1String(name)); }

    // What the meter thread does, then what the main thread does.
    void show(ScopeFrame frame) {
        // Skipped when the spectrum switch is off, so no spectrum work happens for a hidden plot.
        if (page->spectrumWanted())
            analyser.analyse(frame);
        page->drawFrame(frame);
    }

    std::unique_ptr<TFormGraph> page;
    // One analyser serves every show() call within a test.
    ScopeAnalyser analyser;
};

TEST_F(FormGraphTest, PageCarriesItsNamesRangesAndSwitches) {
    EXPECT_EQ(page->objectName(), QStringLiteral("FormGraph"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("スコープ"));
    EXPECT_EQ(page->size(), QSize(524, 377));

    const struct {
        const char* name;
        double xMin, xMax, yMin, yMax;
    } plots[] = {
        {"PaintBoxGrid1", -30, 4096, -32767, 32767},
        {"PaintBoxGrid2", 1.5, 4.34, 0, 150},
        {"PaintBoxGrid3", -1000, 1000, -1000, 1000},
    };
    for (const auto& p : plots) {
        const GridPlot* grid = plot(p.name);
        ASSERT_NE(grid, nullptr) << p.name;
        EXPECT_EQ(grid->XMin(), p.xMin) << p.name;
        EXPECT_EQ(grid->XMax(), p.xMax) << p.name;
        EXPECT_EQ(grid->YMin(), p.yMin) << p.name;
        EXPECT_EQ(grid->YMax(), p.yMax) << p.name;
        EXPECT_TRUE(page->rect().contains(grid->geometry())) << p.name;
        // Y grows upwards; the ends of both ranges sit on the plot area's edges.
        const QRect area = grid->plotArea();
        // For PaintBoxGrid1, x = -30 must land on the plot area's left pixel and y = -32767 on its
        // bottom pixel.
        EXPECT_EQ(grid->GetXPoint(p.xMin), area.left()) << p.name;
        EXPECT_EQ(grid->GetXPoint(p.xMax), area.right()) << p.name;
        EXPECT_EQ(grid->GetYPoint(p.yMin), area.bottom()) << p.name;
        EXPECT_EQ(grid->GetYPoint(p.yMax), area.top()) << p.name;
    }

    const struct {
        const char* name;
        const char* group;
    } switches[] = {{"CheckWave", "Wave"}, {"CheckSpectram", "Spectram"}, {"CheckLisa", "Lissajous"}};
    for (const auto& s : switches) {
        const QCheckBox* box = check(s.name);
        ASSERT_NE(box, nullptr) << s.name;
        EXPECT_EQ(box->text(), QStringLiteral("ON"));
        EXPECT_TRUE(box->isChecked()) << s.name;
        // Each switch's direct parent must be the QGroupBox whose title names the plot it
        // controls.
        const auto* group = qobject_cast<const QGroupBox*>(box->parentWidget());
        ASSERT_NE(group, nullptr) << s.name;
        EXPECT_EQ(group->title(), QLatin1String(s.group));
        EXPECT_TRUE(page->rect().contains(group->geometry())) << s.name;
    }
}

// The label function takes log10 of the frequency: log10(1000) = 3 gives "1k" and log10(500) gives
// "500".
TEST(FormGraphAxis, SpectrumLabelsReadInHertzThenKilohertz) {
    const struct {
        double hz;
        const char* text;
    } cases[] = {{100, "100"}, {500, "500"}, {1000, "1k"}, {10000, "10k"}, {20000, "20k"}};
    for (const auto& c : cases)
        EXPECT_EQ(spectrumAxisLabel(std::log10(c.hz)), QLatin1String(c.text)) << c.hz;
}

TEST_F(FormGraphTest, WaveformPlotsEachSampleAgainstItsIndex) {
    const ScopeFrame frame = frameOf(Sound::Sine, Sound::Silent);
    show(frame);
    const auto& lines = plot("PaintBoxGrid1")->polylines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].color, QColorConstants::Svg::red);
    EXPECT_EQ(lines[1].color, QColorConstants::Svg::green);
    // Each point is (sample index, sample value), one per stereo pair.
    ASSERT_EQ(lines[0].points.size(), 4096);
    for (std::size_t i : {0u, 10u, 4095u}) {
        EXPECT_EQ(lines[0].points[i], QPointF(i, frame.left(i)));
        EXPECT_EQ(lines[1].points[i], QPointF(i, 0));
    }
}

TEST_F(FormGraphTest, KilohertzSineSpectraCoincideAndPeakAtOneKilohertz) {
    show(frameOf(Sound::Sine, Sound::Sine));
    const auto& lines = plot("PaintBoxGrid2")->polylines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].color, QColorConstants::Svg::red);
    EXPECT_EQ(lines[1].color, QColorConstants::Svg::green);
    // Identical channels must give identical spectra, point for point.
    EXPECT_EQ(lines[0].points, lines[1].points);

    // Bins 3 (32.3 Hz) ... 2047 (22039 Hz).
    const auto& points = lines[0].points;
    // Bins 3 to 2047 inclusive give 2047 - 3 + 1 = 2045 points.
    ASSERT_EQ(points.size(), 2045);
    // X is log10 of the bin frequency in whole hertz: bin 3 is about 32.3 Hz and bin 2047 about
    // 22039.2 Hz.
    EXPECT_DOUBLE_EQ(points.front().x(), std::log10(32.0));
    EXPECT_DOUBLE_EQ(points.back().x(), std::log10(22039.0));

    const auto peak = std::max_element(points.begin(), points.end(),
                                       [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    // log10(1000) = 3, and the tone's level sits near the plot's 150 top.
    EXPECT_NEAR(peak->x(), 3.0, 0.001);
    EXPECT_NEAR(peak->y(), 150.0, 3.0);
}

TEST_F(FormGraphTest, LissajousFollowsTheChannelBalance) {
    const struct {
        Sound left;
        Sound right;
        const char* shape;
    } cases[] = {{Sound::Sine, Sound::Sine, "diagonal"}, {Sound::Silent, Sound::Sine, "vertical"}};
    for (const auto& c : cases) {
        const ScopeFrame frame = frameOf(c.left, c.right);
        show(frame);
        const auto& lines = plot("PaintBoxGrid3")->polylines();
        ASSERT_EQ(lines.size(), 1) << c.shape;
        EXPECT_EQ(lines[0].color, QColorConstants::Svg::olive);
        const auto& points = lines[0].points;
        ASSERT_EQ(points.size(), 4096) << c.shape;
        for (qsizetype i = 0; i < points.size(); ++i) {
            // X follows the left channel and y the right: equal sines give x == y, a silent left
            // gives x = 0.
            const double expectedX = c.left == Sound::Silent ? 0.0 : points[i].y();
            ASSERT_EQ(points[i].x(), expectedX) << c.shape << " point " << i;
        }
        const auto top = std::max_element(points.begin(), points.end(),
                                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // Samples are divided by 64, so any peak from 32704 to 32767 gives 32767 / 64 = 511.
        EXPECT_EQ(top->y(), 32767 / 64) << c.shape;
    }
}

TEST_F(FormGraphTest, LissajousDividesTowardsZero) {
    ScopeFrame frame;
    // -127 / 64 is about -1.98; truncation gives -1 where flooring would give -2.
    frame.samples[0] = -127;
    frame.samples[1] = 127;
    show(frame);
    EXPECT_EQ(plot("PaintBoxGrid3")->polylines()[0].points[0], QPointF(-1, 1));
}

TEST_F(FormGraphTest, SwitchedOffPlotsStayBlank) {
    check("CheckSpectram")->setChecked(false);
    // Unchecking the spectrum switch alone makes the page stop asking for analysis.
    EXPECT_FALSE(page->spectrumWanted());
    check("CheckWave")->setChecked(false);
    show(frameOf(Sound::Sine, Sound::Sine));
    EXPECT_TRUE(plot("PaintBoxGrid1")->polylines().isEmpty());
    EXPECT_TRUE(plot("PaintBoxGrid2")->polylines().isEmpty());
    // The Lissajous plot, still switched on, draws while the other two stay empty.
    EXPECT_EQ(plot("PaintBoxGrid3")->polylines().size(), 1);

    check("CheckSpectram")->setChecked(true);
    EXPECT_TRUE(page->spectrumWanted());
    check("CheckLisa")->setChecked(false);
    // Unchecking clears the plot at once, without another frame.
    EXPECT_TRUE(plot("PaintBoxGrid3")->polylines().isEmpty());
}

TEST_F(FormGraphTest, FrameWithoutSpectraKeepsTheLastSpectrum) {
    show(frameOf(Sound::Sine, Sound::Sine));
    const auto before = plot("PaintBoxGrid2")->polylines()[0].points;
    // Calling drawFrame directly skips the analyser, yet the spectrum plot must keep its previous
    // points.
    page->drawFrame(frameOf(Sound::Silent, Sound::Silent));
    EXPECT_EQ(plot("PaintBoxGrid2")->polylines()[0].points, before);
}

TEST_F(FormGraphTest, WaveformIsDrawnInRed) {
    // The right channel, drawn last, stays off the left one's pixels.
    show(frameOf(Sound::Sine, Sound::Silent));
    // Converting to RGB32 allows exact colour comparison against red.
    const QImage image = plot("PaintBoxGrid1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool red = false;
    // The search stops at the first red pixel found.
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = image.pixelColor(x, y) == QColorConstants::Svg::red;
    EXPECT_TRUE(red);
}

} // namespace
