#pragma once

#include "services/titles/MetaSources.h"

#include <QObject>
#include <QString>

class QTimer;

namespace velmaru {

// The song title of the broadcast: once a second from start-up to exit ("Timer1") it follows the
// chosen metadata source, and while "自動" is down a changed title asks to be sent. The manual
// source's title belongs to the user and is never replaced.
class TitleFollower : public QObject {
    Q_OBJECT

public:
    explicit TitleFollower(QObject* parent = nullptr);

    // The sources behind the title; the receiver of now-playing notices and the internal player
    // plug in here.
    MetaSources& sources() { return FSources; }

    void setSource(MetaSource source) { FSource = source; }
    MetaSource source() const { return FSource; }
    // The title as the user typed it or the source brought it.
    void setTitle(const QString& title) { FTitle = title; }
    const QString& title() const { return FTitle; }
    // "自動": a changed title is sent at once, and the title when a broadcast goes on air.
    void setAutoSend(bool on) { FAutoSend = on; }
    bool autoSend() const { return FAutoSend; }

    void start();
    void stop();
    // One step: asks the source and takes a title that differs.
    void follow();

Q_SIGNALS:
    // The source brought another title.
    void titleChanged(const QString& title);
    // A changed title while "自動" is down.
    void sendRequested();

private:
    MetaSources FSources;
    MetaSource FSource = MetaSource::Internal;
    QString FTitle;
    bool FAutoSend = true;
    QTimer* FTicks; // "Timer1"
};

} // namespace velmaru
