/*
 * Runs the offline mode's parts together. The constructor builds the queue and recording that the
 * receiver and the HTTP stream server share, and a one-second timer that trims the queue and
 * reports byte rates. play() makes a StreamPlayer that opens the loopback stream address, with a
 * demuxer picked from the kind the receiver announced; stop() drops that player and closes the
 * server's stream connection. Recording goes through OfflineRecording, and a second StreamPlayer
 * reads its file back. Player states come only from StreamPlayer::state().
 */
#include "services/offline/OfflineMode.h"

#include "audio/graph/FileStream.h"
#include "audio/graph/StreamPlayer.h"
#include "services/offline/OfflineReceiver.h"
#include "services/offline/OfflineStreamServer.h"

#include <QTimer>

namespace velmaru {

namespace {

// The decoder is chosen by the announced content type, as a player does; an unknown kind is probed.
const char* demuxerOf(OfflineStreamKind kind) {
    switch (kind) {
    case OfflineStreamKind::Mp3:
        return "mp3";
    case OfflineStreamKind::Ogg:
        return "ogg";
    case OfflineStreamKind::Aac:
        return "aac";
    case OfflineStreamKind::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

QString offlineStreamUrl() {
    return QStringLiteral("http://127.0.0.1:%1/").arg(kOfflineStreamPort);
}

// Members are built in the header's declaration order (FQueue, FRecording, FReceiver,
// FStreamServer), so the receiver and the stream server get references to objects that already
// exist; reordering those fields would hand them unbuilt ones.
OfflineMode::OfflineMode(const SoundServer* output, std::function<QByteArray()> oggHeaderPages,
                         QObject* parent)
    : QObject(parent), FOutput(output), FOggHeaderPages(std::move(oggHeaderPages)),
      FReceiver(std::make_unique<OfflineReceiver>(FQueue, FRecording)),
      FStreamServer(std::make_unique<OfflineStreamServer>(FQueue, *FReceiver, FOggHeaderPages)) {
    // The timer is a child of this object, so Qt deletes it along with it; its 1000 ms interval
    // drives everySecond().
    FSecondTimer = new QTimer(this);
    FSecondTimer->setInterval(1000);
    connect(FSecondTimer, &QTimer::timeout, this, &OfflineMode::everySecond);
    FSecondTimer->start();
}

OfflineMode::~OfflineMode() {
    // Playback and the HTTP stream first, then the source's connection, then the recording; the
    // queue they met in goes last. Each step waits only for threads whose waits are bounded.
    stop();
    FStreamServer->stop();
    FReceiver->stop();
    FRecording.remove();
    stopRecordingPlayback();
}

bool OfflineMode::listening() const {
    return FReceiver->listening() && FStreamServer->listening();
}

OfflineMode::PlayStart OfflineMode::play() {
    // A second Play while the last player is still opening returns at once, so that opening is not
    // cut off.
    if (playbackStarting())
        return PlayStart::StillStarting;
    if (!FOutput)
        return PlayStart::NoOutput;
    // Any earlier player is dropped and the server's stream connection closed before the new
    // player connects.
    stop();
    const std::string url = offlineStreamUrl().toStdString();
    FPlayer = std::make_unique<StreamPlayer>(
        *FOutput, [url, format = demuxerOf(FReceiver->kind())](const std::atomic<bool>& cancelled) {
            return FileStream::openUrl(url, cancelled, format);
        });
    return PlayStart::Started;
}

void OfflineMode::stop() {
    FPlayer.reset();
    FStreamServer->closeStream();
}

bool OfflineMode::playbackStarting() const {
    // Without a player this is false, as are playing() and recordingPlaying().
    return FPlayer && FPlayer->state() == StreamPlayer::State::Opening;
}

bool OfflineMode::playing() const {
    return FPlayer && FPlayer->state() == StreamPlayer::State::Playing;
}

bool OfflineMode::startRecording() {
    stopRecordingPlayback();
    const OfflineStreamKind kind = FReceiver->kind();
    // Only for Ogg: a recording begins mid-stream, so the header pages are written first to make
    // the file playable.
    const QByteArray firstBytes =
        kind == OfflineStreamKind::Ogg && FOggHeaderPages ? FOggHeaderPages() : QByteArray();
    return FRecording.start(kind, firstBytes);
}

void OfflineMode::stopRecording() {
    FRecording.close();
}

bool OfflineMode::playRecording() {
    // Closing first stops the receiver's writes, so the player reads a file that no longer grows;
    // the path stays.
    FRecording.close();
    stopRecordingPlayback();
    const QString path = FRecording.path();
    if (!FOutput || path.isEmpty())
        return false;
    FRecordingPlayer = std::make_unique<StreamPlayer>(
        *FOutput, [file = path.toStdString()](const std::atomic<bool>&) { return FileStream::open(file); });
    return true;
}

void OfflineMode::stopRecordingPlayback() {
    FRecordingPlayer.reset();
}

bool OfflineMode::recordingPlaying() const {
    return FRecordingPlayer && FRecordingPlayer->state() == StreamPlayer::State::Playing;
}

void OfflineMode::everySecond() {
    // With nobody reading, e.g. 100 queued blocks shrink to the 20 newest.
    FQueue.trimUnlessReading(kIdleBlocks);
    // Both take* calls reset their counters, so each signal carries the bytes counted since the
    // previous tick.
    Q_EMIT ratesChanged(FReceiver->takeReceivedCount(), FStreamServer->takePlayedCount());
}

} // namespace velmaru
