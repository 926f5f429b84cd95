/*
 * Runs an offline broadcast test. A receiver takes the source's stream into a shared queue and a
 * recording, and a local HTTP stream server plays that queue back out. A StreamPlayer opens that
 * stream on the sound server, and a second player can replay the finished recording. A one-second
 * timer trims the queue and reports the receiver's and stream server's counts through
 * ratesChanged.
 */
#include "services/OfflineTest.h"

#include "audio/FileStream.h"
#include "audio/StreamPlayer.h"
#include "services/OfflineReceiver.h"
#include "services/OfflineStreamServer.h"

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
    // The loopback address of the stream server that play opens.
    return QStringLiteral("http://127.0.0.1:%1/").arg(kOfflineStreamPort);
}

OfflineTest::OfflineTest(const SoundServer* output, std::function<QByteArray()> oggHeaderPages,
                         QObject* parent)
    : QObject(parent), FOutput(output), FOggHeaderPages(std::move(oggHeaderPages)),
      FReceiver(std::make_unique<OfflineReceiver>(FQueue, FRecording)),
      FStreamServer(std::make_unique<OfflineStreamServer>(FQueue, *FReceiver, FOggHeaderPages)) {
    FSecondTimer = new QTimer(this);
    FSecondTimer->setInterval(1000);
    connect(FSecondTimer, &QTimer::timeout, this, &OfflineTest::everySecond);
    FSecondTimer->start();
}

OfflineTest::~OfflineTest() {
    // Playback and the HTTP stream first, then the source's connection, then the recording; the
    // queue they met in goes last. Each step waits only for threads whose waits are bounded.
    stop();
    FStreamServer->stop();
    FReceiver->stop();
    FRecording.remove();
    stopRecordingPlayback();
}

bool OfflineTest::listening() const {
    return FReceiver->listening() && FStreamServer->listening();
}

OfflineTest::PlayStart OfflineTest::play() {
    // A player still opening is left alone; otherwise any earlier player and its stream are closed
    // before the new one starts.
    if (playbackStarting())
        return PlayStart::StillStarting;
    if (!FOutput)
        return PlayStart::NoOutput;
    stop();
    const std::string url = offlineStreamUrl().toStdString();
    FPlayer = std::make_unique<StreamPlayer>(
        *FOutput, [url, format = demuxerOf(FReceiver->kind())](const std::atomic<bool>& cancelled) {
            return FileStream::openUrl(url, cancelled, format);
        });
    return PlayStart::Started;
}

void OfflineTest::stop() {
    FPlayer.reset();
    FStreamServer->closeStream();
}

bool OfflineTest::playbackStarting() const {
    return FPlayer && FPlayer->state() == StreamPlayer::State::Opening;
}

bool OfflineTest::playing() const {
    return FPlayer && FPlayer->state() == StreamPlayer::State::Playing;
}

bool OfflineTest::startRecording() {
    stopRecordingPlayback();
    const OfflineStreamKind kind = FReceiver->kind();
    const QByteArray firstBytes =
        kind == OfflineStreamKind::Ogg && FOggHeaderPages ? FOggHeaderPages() : QByteArray();
    return FRecording.start(kind, firstBytes);
}

void OfflineTest::stopRecording() {
    FRecording.close();
}

bool OfflineTest::playRecording() {
    // The recording is closed first so the player opens a finished file; with no path or no sound
    // server nothing plays and false comes back.
    FRecording.close();
    stopRecordingPlayback();
    const QString path = FRecording.path();
    if (!FOutput || path.isEmpty())
        return false;
    FRecordingPlayer = std::make_unique<StreamPlayer>(
        *FOutput, [file = path.toStdString()](const std::atomic<bool>&) { return FileStream::open(file); });
    return true;
}

void OfflineTest::stopRecordingPlayback() {
    FRecordingPlayer.reset();
}

bool OfflineTest::recordingPlaying() const {
    return FRecordingPlayer && FRecordingPlayer->state() == StreamPlayer::State::Playing;
}

void OfflineTest::everySecond() {
    // Runs once a second, so the two counts emitted are those the receiver and stream server give
    // up at each tick.
    FQueue.trimUnlessReading(kIdleBlocks);
    Q_EMIT ratesChanged(FReceiver->takeReceivedCount(), FStreamServer->takePlayedCount());
}

} // namespace velmaru
