#include "services/titles/TitleFollower.h"

#include <QTimer>

namespace velmaru {
namespace {

constexpr int TickMs = 1000;

} // namespace

TitleFollower::TitleFollower(QObject* parent) : QObject(parent), FTicks(new QTimer(this)) {
    FTicks->setObjectName(QStringLiteral("Timer1"));
    FTicks->setTimerType(Qt::PreciseTimer); // the custom URL is fetched at seconds 0 and 30
    connect(FTicks, &QTimer::timeout, this, &TitleFollower::follow);
    // A fetched text or a player's new track counts at once.
    connect(&FSources, &MetaSources::arrived, this, &TitleFollower::follow);
}

void TitleFollower::start() {
    FTicks->start(TickMs);
}

void TitleFollower::stop() {
    FTicks->stop();
}

void TitleFollower::follow() {
    const QString text = FSources.GetMetaInfo(FSource, FTitle);
    if (FSource == MetaSource::Manual || text == FTitle)
        return;
    FTitle = text;
    Q_EMIT titleChanged(FTitle);
    if (FAutoSend)
        Q_EMIT sendRequested();
}

} // namespace velmaru
