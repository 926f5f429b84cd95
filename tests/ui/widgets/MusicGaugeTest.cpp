#include "ui/widgets/MusicGauge.h"
#include "support/PaintCounter.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmaru;

namespace {

constexpr int W = 33;
constexpr int H = 217;
const QColor ZoneA = Qt::yellow;
const QColor ZoneB = QColorConstants::Svg::lime;
const QColor ZoneC(0x00, 0x80, 0xff); // the main window's BGR 0xFF8000
const QColor Black = Qt::black;

// Rows [from, to) of the middle column show `color`.
struct Band {
    int from;
    int to;
    QColor color;
};

// Set up as the main window's level meters: -40 dB ... 0 dB in tenths.
class MusicGaugeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gauge = std::make_unique<TMusicGauge>();
        gauge->resize(W, H);
        gauge->setMinValue(-400);
        gauge->setMaxValue(0);
        gauge->setZoneAB(92);
        gauge->setZoneBC(74);
        gauge->setZoneAColor(ZoneA);
        gauge->setZoneBColor(ZoneB);
        gauge->setZoneCColor(ZoneC);
        gauge->setPeakHold(true);
        gauge->setPeakHoldTime(10);
        gauge->setPeakThreshold(50);
    }

    // Paints as the screen would, so a peak is taken up the same way.
    QImage shot() const { return gauge->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static void expectBands(const QImage& image, const std::vector<Band>& bands) {
        ASSERT_EQ(image.size(), QSize(W, H));
        for (const Band& band : bands)
            for (int y = band.from; y < band.to; ++y)
                ASSERT_EQ(image.pixelColor(W / 2, y), band.color) << "row " << y;
    }

    std::unique_ptr<TMusicGauge> gauge;
};

TEST(MusicGauge, StartsWithItsDefaults) {
    const TMusicGauge gauge;
    EXPECT_EQ(gauge.ZoneAB(), 80.0);
    EXPECT_EQ(gauge.ZoneBC(), 60.0);
    EXPECT_EQ(gauge.ZoneAColor(), QColor(Qt::red));
    EXPECT_EQ(gauge.ZoneBColor(), QColor(Qt::yellow));
    EXPECT_EQ(gauge.ZoneCColor(), QColor(0x00, 0xff, 0x00));
    EXPECT_TRUE(gauge.PeakHold());
    EXPECT_EQ(gauge.PeakHoldTime(), 1000u);
    EXPECT_EQ(gauge.PeakThreshold(), 80.0);
    EXPECT_EQ(gauge.MaxValue(), 100);
    EXPECT_EQ(gauge.MinValue(), 0);
    EXPECT_EQ(gauge.Progress(), 0);
}

TEST_F(MusicGaugeTest, BarFillsFromTheBottomInZoneColours) {
    const struct {
        int progress;
        std::vector<Band> bands;
    } cases[] = {
        // Half of 217 rows rounds to 108 (ties to even): rows 109 ... 216.
        {-200, {{0, 109, Black}, {109, H, ZoneC}}},
        // 92 % of 217 is 200 rows, 74 % is 161; row 0 is the outline.
        {0, {{0, 1, Black}, {1, 17, ZoneA}, {17, 56, ZoneB}, {56, H, ZoneC}}},
        {-60000, {{0, H, Black}}},
    };
    gauge->setPeakHold(false);
    for (const auto& c : cases) {
        gauge->setProgress(c.progress);
        SCOPED_TRACE(c.progress);
        expectBands(shot(), c.bands);
    }
    EXPECT_EQ(gauge->Peak(), 0.0);
}

TEST_F(MusicGaugeTest, OutlineBlackensTheLeftColumn) {
    gauge->setProgress(0);
    const QImage image = shot();
    for (int y = 0; y < H; ++y)
        ASSERT_EQ(image.pixelColor(0, y), Black) << y;
    EXPECT_EQ(image.pixelColor(W - 1, H - 1), ZoneC);
}

TEST_F(MusicGaugeTest, ProgressRemembersThePreviousReading) {
    gauge->setProgress(-100);
    gauge->setProgress(-50);
    EXPECT_EQ(gauge->BeforeProgress(), -100);
    EXPECT_EQ(gauge->Progress(), -50);
}

TEST_F(MusicGaugeTest, PeakLineStaysAfterTheBarFallsUntilTheHoldTicksPass) {
    gauge->setProgress(-200); // exactly the 50 % threshold
    shot();
    EXPECT_EQ(gauge->Peak(), 50.0);

    gauge->setProgress(-60000);
    // The line sits at 108.5 rows up, rounded to row 108.
    expectBands(shot(), {{0, 108, Black}, {108, 109, ZoneC}, {109, H, Black}});

    for (int tick = 1; tick < 10; ++tick)
        gauge->InterruptTick();
    EXPECT_EQ(gauge->Peak(), 50.0);
    gauge->InterruptTick();
    EXPECT_EQ(gauge->Peak(), 0.0);
    expectBands(shot(), {{0, H, Black}});
}

TEST_F(MusicGaugeTest, OnlyReadingsAtTheThresholdOrAboveTheHeldPeakAreHeld) {
    const struct {
        int progress;
        double peak;
    } steps[] = {
        {-201, 0.0},                                // 49.75 %, under the threshold
        {-200, 50.0},   {-100, 75.0}, {-160, 75.0}, // lower than the held peak
        {-60000, 75.0},
    };
    for (const auto& step : steps) {
        gauge->setProgress(step.progress);
        shot();
        EXPECT_EQ(gauge->Peak(), step.peak) << step.progress;
    }
}

TEST_F(MusicGaugeTest, HoldTimerReleasesThePeakByItself) {
    gauge->setProgress(0);
    shot();
    ASSERT_EQ(gauge->Peak(), 100.0);
    gauge->setProgress(-60000); // the bar falls; the line stays until the hold ends
    QElapsedTimer timer;
    timer.start();
    while (gauge->Peak() > 0.0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(gauge->Peak(), 0.0);
}

TEST_F(MusicGaugeTest, RepaintsOnlyWhenTheBarOrThePeakLineMoves) {
    test::PaintCounter counter;
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto paintsAfter = [&](int progress) {
        counter.paints = 0;
        gauge->setProgress(progress);
        settle();
        return counter.paints;
    };
    gauge->setPeakHoldTime(1000); // no release during the test
    gauge->setProgress(-400);
    gauge->show();
    settle();
    gauge->installEventFilter(&counter);

    EXPECT_GT(paintsAfter(-190), 0); // 114 rows and a held peak of 52.5 %
    EXPECT_EQ(paintsAfter(-190), 0); // the same reading
    EXPECT_GT(paintsAfter(-189), 0); // still 114 rows, but the held peak rises
    EXPECT_EQ(paintsAfter(-190), 0); // 114 rows, under the held peak
    EXPECT_GT(paintsAfter(-300), 0); // 54 rows
}

TEST_F(MusicGaugeTest, SteadyReadingKeepsItsPeakLineWithoutRepaints) {
    test::PaintCounter counter;
    gauge->setPeakHoldTime(3); // 48 ms
    gauge->setProgress(-190);  // 52.5 %
    gauge->show();
    test::runEventsFor(std::chrono::milliseconds(30));
    ASSERT_EQ(gauge->Peak(), 52.5);
    gauge->installEventFilter(&counter);
    // Every release would take the same reading up again on the same row: nothing to redraw, and
    // no timer to wake for while the reading stays.
    test::runEventsFor(std::chrono::milliseconds(400));
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(gauge->Peak(), 52.5);
    auto* release = gauge->findChild<QTimer*>(QStringLiteral("PeakRelease"));
    ASSERT_NE(release, nullptr);
    EXPECT_FALSE(release->isActive());
    expectBands(shot(), {{0, 103, Black}, {103, H, ZoneC}});

    // When the reading falls, the line goes once the hold then running ends.
    gauge->setProgress(-60000);
    EXPECT_TRUE(release->isActive());
    // Coarse timers may run up to 5 % long.
    EXPECT_LE(release->remainingTime(), 3 * TMusicGauge::kTickMs * 105 / 100 + 1);
    EXPECT_EQ(gauge->Peak(), 52.5);
    EXPECT_TRUE(test::waitUntil([&] { return gauge->Peak() == 0.0; }));
}

TEST_F(MusicGaugeTest, RaisingThePeakAgainRestartsTheWholeHold) {
    gauge->setPeakHoldTime(60); // 960 ms
    gauge->setProgress(0);
    shot();
    test::runEventsFor(std::chrono::milliseconds(300));
    ASSERT_EQ(gauge->Peak(), 100.0);
    shot(); // the same reading renews the held peak
    QElapsedTimer sinceRenewal;
    sinceRenewal.start();
    gauge->setProgress(-60000);
    while (gauge->Peak() > 0.0 && sinceRenewal.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(gauge->Peak(), 0.0);
    // Coarse timers may fire up to 5 % early, never sooner.
    EXPECT_GE(sinceRenewal.elapsed(), 60 * TMusicGauge::kTickMs * 95 / 100);
}

} // namespace
