#pragma once

#include "services/offline/OfflineQueue.h"
#include "services/offline/OfflineRecording.h"
#include "services/offline/OfflineStreamKind.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace velmaru {

class OfflineReceiver;
class OfflineStreamServer;
class SoundServer;
class StreamPlayer;

// The offline mode without its window: the receiver that stands in for the streaming server,
// the HTTP stream that serves what it received, the local playback of that stream "as a listener
// hears it", the recording of the received stream and its playback, and the rates once a second.
// Both servers listen (on the loopback address only) from construction to destruction. Lives on the
// window's thread; the servers' threads meet it only through the queue, the recording and atomics.
class OfflineMode : public QObject {
    Q_OBJECT

public:
    // Blocks kept while nobody plays.
    static constexpr int kIdleBlocks = 20;

    enum class PlayStart { Started, StillStarting, NoOutput };

    // `output`: the DJ's output device, none for no playback. `oggHeaderPages`: the running Ogg
    // stream's header pages, called on any thread.
    OfflineMode(const SoundServer* output, std::function<QByteArray()> oggHeaderPages,
                QObject* parent = nullptr);
    ~OfflineMode() override;

    bool listening() const;
    const OfflineReceiver& receiver() const { return *FReceiver; }
    const OfflineStreamServer& streamServer() const { return *FStreamServer; }
    int queueCount() const { return FQueue.count(); }

    // "Play": the HTTP stream on the output device; StillStarting while the last start is opening.
    PlayStart play();
    // "Stop": playback ends and the HTTP stream's connection is closed.
    void stop();
    bool playbackStarting() const;
    // The HTTP stream is opened and plays on the output device.
    bool playing() const;

    // "Record" down: a new recording replaces the previous one (and its playback). False when the
    // file cannot be made.
    bool startRecording();
    // "Record" up.
    void stopRecording();
    bool recording() const { return FRecording.isOpen(); }
    QString recordingPath() const { return FRecording.path(); }
    // The record group's "Play": the recording (closed first) from its start; false without one.
    bool playRecording();
    void stopRecordingPlayback();
    bool recordingPlaying() const;

    // Trimming and the rates, as the window's second timer does; public for tests.
    void everySecond();

Q_SIGNALS:
    // Bytes received from the source and sent to the player in the last second.
    void ratesChanged(qint64 receivedBytes, qint64 playedBytes);

private:
    const SoundServer* FOutput;
    std::function<QByteArray()> FOggHeaderPages;
    OfflineQueue FQueue;
    OfflineRecording FRecording;
    std::unique_ptr<OfflineReceiver> FReceiver;
    std::unique_ptr<OfflineStreamServer> FStreamServer;
    std::unique_ptr<StreamPlayer> FPlayer;          // `Stream`
    std::unique_ptr<StreamPlayer> FRecordingPlayer; // `RecordPlayStream`
    QTimer* FSecondTimer = nullptr;
};

// The HTTP stream's address as the local player opens it.
QString offlineStreamUrl();

} // namespace velmaru
