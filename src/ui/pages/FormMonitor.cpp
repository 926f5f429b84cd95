#include "ui/pages/FormMonitor.h"

#include "services/listeners/ListenerCount.h"
#include "services/listeners/ListenerMonitor.h"
#include "services/listeners/OnAirTime.h"
#include "ui/widgets/GridPlot.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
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

template <typename Widget> Widget* place(Widget* widget, const QString& objectName, QRect geometry) {
    widget->setObjectName(objectName);
    widget->setGeometry(geometry);
    return widget;
}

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
    connect(&FMonitor, &TListenerMonitor::resultHandedOver, this, &TFormMonitor::KThdComp1Synchronize);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TFormMonitor::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TFormMonitor::Timer2Timer);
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

    RadioIndex = place(new QRadioButton(QStringLiteral("トンラのインデックスに載っています"), this),
                       QStringLiteral("RadioIndex"), QRect(4, 330, 280, 20));
    // A lone radio button: only the poll checks and unchecks it.
    RadioIndex->setAutoExclusive(false);
    RadioIndex->setAttribute(Qt::WA_TransparentForMouseEvents);
    RadioIndex->setFocusPolicy(Qt::NoFocus);
    EditTime = place(new QLineEdit(this), QStringLiteral("EditTime"), QRect(330, 330, 190, 22));
    EditTime->setReadOnly(true);
    CheckReset = place(new QCheckBox(QStringLiteral("放送終了後にリセットしない"), this),
                       QStringLiteral("CheckReset"), QRect(4, 354, 280, 20));
}

void TFormMonitor::buildCounter(int index, const QString& heading, const QString& gaugeName,
                                const QString& labelName) {
    const int left = 4 + index * 173;
    place(new QLabel(heading, this), labelName + QStringLiteral("Heading"), QRect(left, 4, 168, 16));
    QProgressBar* gauge = place(new QProgressBar(this), gaugeName, QRect(left, 22, 168, 14));
    gauge->setRange(0, GaugeMax);
    gauge->setTextVisible(false);
    QLabel* number = place(new QLabel(this), labelName, QRect(left, 38, 168, 36));
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = number->font();
    big.setPointSize(22);
    big.setBold(true);
    number->setFont(big);
    FGauges[static_cast<std::size_t>(index)] = gauge;
    FNumbers[static_cast<std::size_t>(index)] = number;
}

void TFormMonitor::buildGraph() {
    XYGraph1 = place(new GridPlot(this), QStringLiteral("XYGraph1"), QRect(4, 78, 448, 246));
    XYGraph1->setXLabel(timeAxisLabel);
    XYGraph1->setYLabel([](double y) { return QString::number(std::lround(y)); });
    XYGraph1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* saveAs = new QAction(QStringLiteral("名前を付けて保存(&S)..."), XYGraph1);
    saveAs->setObjectName(QStringLiteral("MenuSaveGraph"));
    connect(saveAs, &QAction::triggered, this, &TFormMonitor::saveGraphAs);
    XYGraph1->addAction(saveAs);

    for (std::size_t i = 0; i < Looks.size(); ++i) {
        auto* legend = place(new QLabel(Looks[i].caption, this), QStringLiteral("Legend") + Looks[i].caption,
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
    Timer1->start();
    Timer2->start();
    Timer1Timer();
}

void TFormMonitor::Init() {
    RadioIndex->setChecked(false);
    RadioIndex->setEnabled(false);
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

void TFormMonitor::Timer1Timer() {
    if (!FMonitor.tick()) {
        if (!CheckReset->isChecked())
            Init();
        return;
    }
    // After the first hour the axis follows the time, one minute per poll.
    if (FMonitor.Count() >= AxisScroll)
        setTimeAxis(static_cast<qint64>(XYGraph1->XMin()) + AxisScroll);
}

void TFormMonitor::Timer2Timer() {
    const MonitorSessionView session = FMonitor.session();
    if (session.onAir && session.startTime.isValid())
        EditTime->setText(onAirTimeText(session.startTime.msecsTo(QDateTime::currentDateTime())));
}

void TFormMonitor::KThdComp1Synchronize(int kind, int value) {
    Curr = localSecondsNow();
    if (kind == ListenerCount::Listed) {
        RadioIndex->setChecked(value == 1);
        RadioIndex->setEnabled(value == 1);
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
    XYGraph1->setXRange(static_cast<double>(from), static_cast<double>(from + AxisSpan));
    QList<double> ticks;
    const qint64 firstTick = (from + AxisTick - 1) / AxisTick * AxisTick;
    for (qint64 x = firstTick; x <= from + AxisSpan; x += AxisTick)
        ticks.append(static_cast<double>(x));
    XYGraph1->setXGridLines(ticks);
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
    XYGraph1->setYRange(0.0, top);
    XYGraph1->setYGridLines(levels);
    XYGraph1->setPolylines(std::move(lines));
}

void TFormMonitor::saveGraphAs() {
    const QString path = FSaveFileAsker(this);
    if (!path.isEmpty())
        saveGraph(path);
}

bool TFormMonitor::saveGraph(const QString& path) const {
    return XYGraph1->grab().save(path, "BMP");
}

} // namespace velmaru
