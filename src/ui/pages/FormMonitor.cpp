#include "ui/pages/FormMonitor.h"

#include "core/SecondTicks.h"
#include "services/listeners/ListenerCount.h"
#include "services/listeners/ListenerMonitor.h"
#include "services/listeners/OnAirTime.h"
#include "ui/widgets/GridPlot.h"
#include "ui/widgets/Placement.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmaru {
namespace {

struct SeriesLook {
    QColor line;
    QColor legend;
    QString caption;
};
const std::array<SeriesLook, 3> Looks{{
    {QColorConstants::Red, QColor(255, 170, 170), QStringLiteral("Peak")},
    {QColorConstants::Green, QColor(170, 255, 170), QStringLiteral("Total")},
    {QColorConstants::Blue, QColor(170, 190, 255), QStringLiteral("MAX")},
}};

// The value axis starts at 0 and ends on the first round step above the highest point.
double stepFor(double highest) {
    for (double decade = 1.0;; decade *= 10.0)
        for (double factor : {1.0, 2.0, 5.0})
            if (factor * decade * 5.0 >= highest)
                return factor * decade;
}

} // namespace

QString timeAxisLabel(double x) {
    const QDateTime at =
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(static_cast<qint64>(std::floor(x)));
    QString text = at.toString(QStringLiteral("H:mm:ss")).left(5);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

qint64 localSecondsNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

TFormMonitor::TFormMonitor(TListenerMonitor& monitor, QWidget* parent)
    : TPageForm(QStringLiteral("FormMonitor"), QStringLiteral("モニタリング"), parent), FMonitor(monitor),
      FSaveFileAsker([](QWidget* owner) {
          QFileDialog dialog(owner);
          dialog.setAcceptMode(QFileDialog::AcceptSave);
          dialog.setDefaultSuffix(QStringLiteral("bmp"));
          dialog.setNameFilter(QStringLiteral("Bitmap Files (*.bmp)"));
          return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
      }) {
    buildControls();
    connect(&FMonitor, &TListenerMonitor::resultHandedOver, this, &TFormMonitor::showPollResult);

    PollTimer = new QTimer(this);
    PollTimer->setObjectName(QStringLiteral("Timer1"));
    PollTimer->setInterval(60000);
    connect(PollTimer, &QTimer::timeout, this, &TFormMonitor::pollListeners);
    ClockTimer = new QTimer(this);
    ClockTimer->setObjectName(QStringLiteral("Timer2"));
    tickOnWholeSeconds(*ClockTimer);
    connect(ClockTimer, &QTimer::timeout, this, &TFormMonitor::showTimeOnAir);
    Init();
}

void TFormMonitor::buildControls() {
    resize(524, 377);
    buildCounter(0, QStringLiteral("リスナー数"), QStringLiteral("GaugeListener"),
                 QStringLiteral("LabelListener"));
    buildCounter(1, QStringLiteral("延べリスナー数"), QStringLiteral("GaugeTotalListener"),
                 QStringLiteral("LabelTotalListener"));
    buildCounter(2, QStringLiteral("MAXリスナー数"), QStringLiteral("GaugeMAXListener"),
                 QStringLiteral("LabelMAXListener"));
    buildGraph();

    RadioIndex = placeControl(new QRadioButton(QStringLiteral("トンラのインデックスに載っています"), this),
                              QStringLiteral("RadioIndex"), QRect(4, 330, 280, 20));
    // A lone radio button: only the poll checks and unchecks it.
    RadioIndex->setAutoExclusive(false);
    RadioIndex->setAttribute(Qt::WA_TransparentForMouseEvents);
    RadioIndex->setFocusPolicy(Qt::NoFocus);
    // Yet an assistive tool can toggle it: the poll's answer stands.
    connect(RadioIndex, &QRadioButton::toggled, this, [this] { showListed(FListed); });
    EditTime = placeControl(new QLineEdit(this), QStringLiteral("EditTime"), QRect(330, 330, 190, 22));
    EditTime->setReadOnly(true);
    EditTime->setAccessibleName(QStringLiteral("放送時間"));
    CheckReset = placeControl(new QCheckBox(QStringLiteral("放送終了後にリセットしない"), this),
                              QStringLiteral("CheckReset"), QRect(4, 354, 280, 20));
}

void TFormMonitor::buildCounter(int index, const QString& heading, const QString& gaugeName,
                                const QString& labelName) {
    const int left = 4 + index * 173;
    placeControl(new QLabel(heading, this), labelName + QStringLiteral("Heading"), QRect(left, 4, 168, 16));
    QProgressBar* gauge = placeControl(new QProgressBar(this), gaugeName, QRect(left, 22, 168, 14));
    gauge->setRange(0, GaugeMax);
    gauge->setTextVisible(false);
    QLabel* number = placeControl(new QLabel(this), labelName, QRect(left, 38, 168, 36));
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = number->font();
    big.setPointSize(22);
    big.setBold(true);
    number->setFont(big);
    FGauges[static_cast<std::size_t>(index)] = gauge;
    FNumbers[static_cast<std::size_t>(index)] = number;
}

void TFormMonitor::buildGraph() {
    ListenerGraph = placeControl(new GridPlot(this), QStringLiteral("XYGraph1"), QRect(4, 78, 448, 246));
    ListenerGraph->setXLabel(timeAxisLabel);
    ListenerGraph->setYLabel([](double y) { return QString::number(std::lround(y)); });
    ListenerGraph->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Focusable, so that the context-menu key opens its menu too.
    ListenerGraph->setFocusPolicy(Qt::StrongFocus);
    ListenerGraph->setAccessibleName(QStringLiteral("リスナー数グラフ"));
    auto* saveAs = new QAction(QStringLiteral("名前を付けて保存(&S)..."), ListenerGraph);
    saveAs->setObjectName(QStringLiteral("MenuSaveGraph"));
    connect(saveAs, &QAction::triggered, this, &TFormMonitor::saveGraphAs);
    ListenerGraph->addAction(saveAs);

    for (std::size_t i = 0; i < Looks.size(); ++i) {
        auto* legend =
            placeControl(new QLabel(Looks[i].caption, this), QStringLiteral("Legend") + Looks[i].caption,
                         QRect(458, 96 + static_cast<int>(i) * 26, 62, 22));
        legend->setAlignment(Qt::AlignCenter);
        legend->setAutoFillBackground(true);
        legend->setFrameShape(QFrame::Panel);
        QPalette colours = legend->palette();
        colours.setColor(QPalette::Window, Looks[i].legend);
        colours.setColor(QPalette::WindowText, Qt::black);
        legend->setPalette(colours);
    }
    redrawSeries();
}

void TFormMonitor::startTimers() {
    PollTimer->start();
    ClockTimer->start();
    pollListeners();
}

void TFormMonitor::Init() {
    showListed(false);
    for (QProgressBar* gauge : FGauges)
        gauge->setValue(0);
    for (QLabel* number : FNumbers)
        number->setText(QStringLiteral("0"));
    EditTime->clear();
    FMonitor.clearTwFlag();
    setTimeAxis(localSecondsNow());
}

void TFormMonitor::broadcastStarted() {
    FMonitor.forgetPageAddress();
    Init();
}

void TFormMonitor::showListed(bool listed) {
    FListed = listed;
    const QSignalBlocker quiet(RadioIndex);
    RadioIndex->setChecked(listed);
    RadioIndex->setEnabled(listed);
}

void TFormMonitor::pollListeners() {
    if (!FMonitor.tick()) {
        if (!CheckReset->isChecked())
            Init();
        return;
    }
    // After the first hour the axis follows the time, one minute per poll.
    if (FMonitor.Count() >= AxisScroll)
        setTimeAxis(static_cast<qint64>(ListenerGraph->XMin()) + AxisScroll);
}

void TFormMonitor::showEvent(QShowEvent* event) {
    TPageForm::showEvent(event);
    showTimeOnAir();
}

void TFormMonitor::showTimeOnAir() {
    if (!isVisible())
        return;
    const MonitorSessionView session = FMonitor.session();
    if (session.onAir && session.startTime.isValid())
        EditTime->setText(onAirTimeText(session.startTime.msecsTo(QDateTime::currentDateTimeUtc())));
}

void TFormMonitor::showPollResult(int kind, int value) {
    Curr = localSecondsNow();
    if (kind == ListenerCount::Listed) {
        showListed(value == 1);
        return;
    }
    if (kind < ListenerCount::Listeners || kind > ListenerCount::MaxListeners)
        return;
    const auto index = static_cast<std::size_t>(kind - ListenerCount::Listeners);
    FGauges[index]->setValue(std::clamp(value, 0, GaugeMax));
    FNumbers[index]->setText(QString::number(value));
    QList<QPointF>& series = FSeries[index];
    series.append(QPointF(static_cast<double>(Curr), value));
    if (series.size() >= SeriesLimit)
        series.removeFirst();
    redrawSeries();
}

void TFormMonitor::setTimeAxis(qint64 from) {
    ListenerGraph->setXRange(static_cast<double>(from), static_cast<double>(from + AxisSpan));
    QList<double> ticks;
    const qint64 firstTick = (from + AxisTick - 1) / AxisTick * AxisTick;
    for (qint64 x = firstTick; x <= from + AxisSpan; x += AxisTick)
        ticks.append(static_cast<double>(x));
    ListenerGraph->setXGridLines(ticks);
}

void TFormMonitor::redrawSeries() {
    double highest = 0.0;
    QList<GridPlot::Polyline> lines;
    for (std::size_t i = 0; i < FSeries.size(); ++i) {
        for (const QPointF& point : FSeries[i])
            highest = std::max(highest, point.y());
        lines.append({Looks[i].line, FSeries[i]});
    }
    const double step = stepFor(highest + 1.0);
    const double top = std::ceil((highest + 1.0) / step) * step;
    QList<double> levels;
    for (double y = 0.0; y <= top; y += step)
        levels.append(y);
    ListenerGraph->setYRange(0.0, top);
    ListenerGraph->setYGridLines(levels);
    ListenerGraph->setPolylines(std::move(lines));
}

void TFormMonitor::saveGraphAs() {
    const QString path = FSaveFileAsker(this);
    if (!path.isEmpty())
        saveGraph(path);
}

bool TFormMonitor::saveGraph(const QString& path) const {
    return ListenerGraph->grab().save(path, "BMP");
}

} // namespace velmaru
