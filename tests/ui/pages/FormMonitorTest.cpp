#include "ui/pages/FormMonitor.h"
#include "core/TextCodec.h"
#include "services/listeners/ListenerCount.h"
#include "services/listeners/ListenerMonitor.h"
#include "support/Controls.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"
#include "ui/widgets/GridPlot.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;
using velmaru::test::waitUntil;

namespace {

class FormMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.fields.DServer = QStringLiteral("std1.tonra.example");
        view.fields.DPort = 8000;
        view.fields.DMount = QStringLiteral("/live");
    }
    template <class W> W* ui(const char* name) const { return control<W>(&page, name); }
    QString number(const char* name) const { return ui<QLabel>(name)->text(); }
    int gauge(const char* name) const { return ui<QProgressBar>(name)->value(); }
    GridPlot* graph() const { return ui<GridPlot>("XYGraph1"); }

    test::ShippedCatalogue catalogue;
    test::LocalHttpServer server{[](const test::HttpRequestSeen&) {
        return test::HttpResponse{
            200,
            cp932::encode(
                QStringLiteral("srv=std1.tonra.example\nprt=8000\nmnt=/live\nCLN=3\nCLNS=250\nMAX=5\n")),
            {}};
    }};
    test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::DirectoryStatisticsHost, server.port())};
    MonitorSessionView view;
    TListenerMonitor monitor{[this] { return view; }};
    TFormMonitor page{monitor};
};

} // namespace

TEST_F(FormMonitorTest, ShowsTheNumbersGaugesAndTimeOfABroadcast) {
    EXPECT_EQ(page.windowTitle(), QStringLiteral("モニタリング"));
    EXPECT_EQ(number("LabelListener"), QStringLiteral("0"));
    view.onAir = true;
    view.startTime = QDateTime::currentDateTime().addSecs(-3723);
    page.pollListeners();
    ASSERT_TRUE(waitUntil([this] { return !monitor.polling(); }));

    EXPECT_EQ(number("LabelListener"), QStringLiteral("3"));
    EXPECT_EQ(number("LabelTotalListener"), QStringLiteral("250"));
    EXPECT_EQ(number("LabelMAXListener"), QStringLiteral("5"));
    EXPECT_EQ(gauge("GaugeListener"), 3);
    EXPECT_EQ(gauge("GaugeTotalListener"), TFormMonitor::GaugeMax); // the gauge stops at its end
    EXPECT_EQ(gauge("GaugeMAXListener"), 5);
    EXPECT_TRUE(ui<QRadioButton>("RadioIndex")->isChecked());
    EXPECT_TRUE(ui<QRadioButton>("RadioIndex")->isEnabled());
    ASSERT_EQ(graph()->polylines().size(), 3);
    EXPECT_EQ(graph()->polylines()[1].points.size(), 1);
    EXPECT_EQ(graph()->polylines()[1].points[0].y(), 250.0);
    EXPECT_GE(graph()->YMax(), 250.0);

    page.showTimeOnAir();
    EXPECT_TRUE(ui<QLineEdit>("EditTime")->text().isEmpty()); // nobody sees it: left alone
    page.show();
    EXPECT_EQ(ui<QLineEdit>("EditTime")->text(), QStringLiteral("1時間02分03秒"));
}

TEST_F(FormMonitorTest, ASeriesKeepsFiftyNinePointsOnceItReachedSixty) {
    for (int value = 1; value <= 60; ++value)
        page.showPollResult(ListenerCount::Listeners, value);
    const QList<QPointF>& points = graph()->polylines()[0].points;
    ASSERT_EQ(points.size(), 59);
    EXPECT_EQ(points.first().y(), 2.0);
    page.showPollResult(ListenerCount::Listeners, 61);
    EXPECT_EQ(graph()->polylines()[0].points.size(), 59);
    EXPECT_EQ(graph()->polylines()[0].points.last().y(), 61.0);
}

TEST_F(FormMonitorTest, TheTimeAxisSpansAnHourAndScrollsAMinutePerPollFromTheSixtieth) {
    // Offline, so the ticks count without asking anyone.
    view.onAir = true;
    view.offlineMode = true;
    const double start = graph()->XMin();
    EXPECT_EQ(graph()->XMax() - start, 3600.0);
    for (int tick = 1; tick <= 59; ++tick) {
        page.pollListeners();
        ASSERT_TRUE(waitUntil([this] { return !monitor.polling(); }));
    }
    EXPECT_EQ(graph()->XMin(), start);
    page.pollListeners();
    EXPECT_EQ(graph()->XMin(), start + 60.0);
    EXPECT_EQ(graph()->XMax(), start + 3660.0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FormMonitorTest, TheResetAfterTheEndIsKeptBackOnlyByCheckReset) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        page.broadcastStarted();
        page.showPollResult(ListenerCount::Listed, 1);
        page.showPollResult(ListenerCount::Listeners, 7);
        ui<QCheckBox>("CheckReset")->setChecked(keep);
        view.onAir = false;
        page.pollListeners();
        EXPECT_EQ(number("LabelListener"), keep ? QStringLiteral("7") : QStringLiteral("0"));
        EXPECT_EQ(gauge("GaugeListener"), keep ? 7 : 0);
        EXPECT_EQ(ui<QRadioButton>("RadioIndex")->isChecked(), keep);
    }
}

TEST_F(FormMonitorTest, TheGraphIsSavedAsABitmap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("graph.bmp"));
    page.setSaveFileAsker([&](QWidget*) { return path; });
    page.showPollResult(ListenerCount::Listeners, 4);
    QAction* saveAs = graph()->findChild<QAction*>(QStringLiteral("MenuSaveGraph"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->text(), QStringLiteral("名前を付けて保存(&S)..."));
    EXPECT_TRUE(graph()->actions().contains(saveAs));
    saveAs->trigger();
    const QImage saved(path, "BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), graph()->size());
}

TEST(TimeAxisLabel, ShowsTheClockTimeInFiveCharactersAtMost) {
    const struct {
        qint64 seconds;
        QString expected;
    } cases[] = {{12 * 3600 + 34 * 60 + 56, QStringLiteral("12:34")},
                 {9 * 3600 + 5 * 60, QStringLiteral("9:05")},
                 {86400 * 400 + 23 * 3600 + 59 * 60, QStringLiteral("23:59")},
                 {0, QStringLiteral("0:00")}};
    for (const auto& c : cases)
        EXPECT_EQ(timeAxisLabel(static_cast<double>(c.seconds)), c.expected) << c.seconds;
}
