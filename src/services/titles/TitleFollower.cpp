#include "services/titles/TitleFollower.h"

#include "core/SecondTicks.h"

#include <QTimer>

namespace velmaru {

TitleFollower::TitleFollower(QObject* parent) : QObject(parent), FTicks(new QTimer(this)) {
    FTicks->setObjectName(QStringLiteral("Timer1"));
    // Whole seconds: the custom URL is fetched in the second a half minute begins.
    tickOnWholeSeconds(*FTicks);
    connect(FTicks, &QTimer::timeout, this, &TitleFollower::follow);
    // A fetched text or a player's new track counts at once.
    connect(&FSources, &MetaSources::arrived, this, &TitleFollower::follow);
}

void TitleFollower::start() {
    FTicks->start();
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
