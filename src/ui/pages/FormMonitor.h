#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace velmaru {

class GridPlot;
class TListenerMonitor;

// Time-axis text for X seconds after 1970-01-01 00:00 local time: the clock time cut to five
// characters without a trailing ":", so "12:34" or "9:05".
QString timeAxisLabel(double x);
// Now, as seconds after 1970-01-01 00:00 local time.
qint64 localSecondsNow();

// The monitoring page: listeners now, in all and at most as numbers, gauges and a one-hour graph,
// whether the broadcast is on the directory's index, and the time on air. The poll itself is the
// listener monitor's; the page shows what it hands over.
class TFormMonitor : public TPageForm {
    Q_OBJECT

public:
    // Asks where to save the graph; empty: cancelled. Tests give the name themselves.
    using SaveFileAsker = std::function<QString(QWidget* parent)>;

    static constexpr int GaugeMax = 200;
    static constexpr qint64 AxisSpan = 3600; // seconds
    static constexpr qint64 AxisTick = 300;
    static constexpr qint64 AxisScroll = 60;
    static constexpr qsizetype SeriesLimit = 60; // points a series keeps before dropping its oldest

    explicit TFormMonitor(TListenerMonitor& monitor, QWidget* parent = nullptr);

    // Starts the poll and clock timers; the poll tick runs once at once.
    void startTimers();
    // The page reset: not listed, counts 0, no time, a new hour on the time axis.
    void Init();
    // A broadcast went on air: the page is reset and the last broadcast's page address forgotten.
    void broadcastStarted();

    // The poll timer's tick, once a minute: asks for the counts while on air, else resets the page
    // (unless told not to).
    void pollListeners();
    // The clock timer's tick, once a second: the time on air, while the page can be seen (laying
    // the text out is most of a hidden window's work each second); showing the page brings it up to date.
    void showTimeOnAir();
    // One result of the poll (the kinds are ListenerCount's).
    void showPollResult(int kind, int value);

    void setSaveFileAsker(SaveFileAsker asker) { FSaveFileAsker = std::move(asker); }
    // "名前を付けて保存(&S)...": the graph as a bitmap file.
    void saveGraphAs();
    bool saveGraph(const QString& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildCounter(int index, const QString& heading, const QString& gaugeName, const QString& labelName);
    void buildGraph();
    void setTimeAxis(qint64 from);
    void redrawSeries();
    // "トンラのインデックスに載っています": checked and enabled while the directory lists the broadcast.
    void showListed(bool listed);

    TListenerMonitor& FMonitor;
    SaveFileAsker FSaveFileAsker;
    qint64 Curr = 0;
    std::array<QList<QPointF>, 3> FSeries; // listeners, total, maximum

    std::array<QProgressBar*, 3> FGauges{}; // GaugeListener, GaugeTotalListener, GaugeMAXListener
    std::array<QLabel*, 3> FNumbers{};      // LabelListener, LabelTotalListener, LabelMAXListener
    GridPlot* ListenerGraph = nullptr;      // "XYGraph1"
    QRadioButton* RadioIndex = nullptr;
    bool FListed = false; // the directory's latest answer, which RadioIndex shows
    QLineEdit* EditTime = nullptr;
    QCheckBox* CheckReset = nullptr;
    QTimer* PollTimer = nullptr;  // "Timer1"
    QTimer* ClockTimer = nullptr; // "Timer2"
};

} // namespace velmaru
