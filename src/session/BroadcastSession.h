#pragma once

#include "core/CurrentMode.h"
#include "encoding/EncoderPlan.h"
#include "net/SourceConnection.h"
#include "session/SessionInputs.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

class QTimer;

namespace velmaru {

class AudioRuntime;
class BroadcastOutput;
class EncoderProcess;
class OggHeaderCapture;
class OggOpusEncoder;
class RecordingFile;
class TACMEnc;
class WaveRecording;

// A question or notice for the DJ. The window answers it with a message box; tests answer it
// themselves. Only a Question's answer counts (true: yes).
struct SessionPrompt {
    enum class Kind { Question, Notice, Critical };
    // A question's icon; notices show none, critical boxes the error icon.
    enum class Icon { None, Information, Warning };
    Kind kind = Kind::Notice;
    QString title; // empty: the program's name
    QString text;
    Icon icon = Icon::None;
};

// What the main window shows of a running broadcast, worked out once a second.
struct StatusFigures {
    QString speedText = QStringLiteral("Speed");
    QString totalText = QStringLiteral("Status");
    int activity = 0;   // 0 ... 99, moves on by 15 every second on air
    int throughput = 0; // bytes sent in the last second
};

// One broadcast from start to stop, and what happens around it: the start checks and their
// refusals, the encoder and the recordings, the source connection, the stop order, the reconnect
// countdown after a loss, the schedule, the status figures and the priority of relief mode. It
// reads the pages' values through the inputs it is given and never touches a widget.
class BroadcastSession : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Connecting, OnAir, WaitingToReconnect, Stopping };
    Q_ENUM(State)

    using Inputs = std::function<BroadcastInputs()>;
    using Schedule = std::function<BroadcastSchedule()>;
    using Prompt = std::function<bool(const SessionPrompt&)>;

    BroadcastSession(AudioRuntime& runtime, const QString& programFolder, QObject* parent = nullptr);
    ~BroadcastSession() override;

    void setInputs(Inputs inputs) { FInputs = std::move(inputs); }
    void setSchedule(Schedule schedule) { FSchedule = std::move(schedule); }
    void setPrompt(Prompt prompt) { FPrompt = std::move(prompt); }
    // Words for automatically made mount points.
    void setMountCandidates(QStringList words) { FMountCandidates = std::move(words); }
    // How long the server connection waits for each step; the defaults suit real servers.
    void setSourceTimeouts(SourceTimeouts timeouts) { FSourceTimeouts = timeouts; }

    // The encoders found in the program folder, with the in-process MP3 and Opus encoders.
    TEncodeSet availableEncoders() const { return FEncoders; }
    // The in-process MP3 encoder's profiles and the one nearest 48 kbit/s.
    QStringList acmProfileNames() const;
    int acmDefaultProfile() const;

    // 放送開始: the checks, then the connection and the encoder. A refusal is told through the
    // prompt and leaves the session idle; an error ends the session through failed().
    void start();
    // 放送終了: a stop by the DJ never counts down to a reconnection.
    void stop();
    // Any error that reached the program's error handler ends the session (the countdown follows
    // when reconnection is on).
    void stopAfterError();
    // The program is closing: no start, no countdown any more.
    void close();
    // Relief mode: a higher priority for the program and the encoder.
    void setRelief(bool down);
    // The reconnect countdown's cancel button, or its window closed.
    void cancelReconnect();

    State state() const { return FState; }
    bool onAir() const;
    // The broadcast under way (connecting, on air or counting down) was started in the offline
    // mode: nothing may be sent to the real server or the directory meanwhile.
    bool offlineMode() const { return FOffline && FState != State::Idle; }
    // The header pages of the running Ogg stream once the encoder has made them all, else empty.
    // Safe on any thread from offlineModeStarting() to offlineModeEnded(): the capture is made before
    // the first and replaced only at the next start.
    QByteArray oggHeaderPages() const;
    const StatusFigures& status() const { return FStatus; }
    // When the last start completed, in UTC (the listener monitor shows the time on air from it).
    QDateTime broadcastStartTime() const { return FBroadcastStartTime; }
    // Where the latest start connected and what it announced, the mount as corrected; the companions
    // that talk to the server while on air use these, not what the pages show meanwhile.
    const SessionFields& broadcastFields() const { return FBroadcastFields; }
    // Stream bytes sent over every broadcast of this run.
    qint64 sentAll() const { return FSentAll; }
    bool reconnectCounting() const;
    int reconnectCount() const { return FCount; }

    // One tick of the schedule; runs every second from a timer of its own.
    void scheduleTick(const QDateTime& now);

Q_SIGNALS:
    void stateChanged(velmaru::BroadcastSession::State state);
    void statusChanged(const velmaru::StatusFigures& status);
    // The mount point the session made or corrected; the general page shows it.
    void mountChanged(const QString& mount);
    // An error ended or will end the session; socket errors also go to the status line.
    void failed(const QString& text, bool socketError);
    // The countdown began (window shows), ticked (the number) or ended (window hides).
    void reconnectCountdownStarted();
    void reconnectCountdownTicked(int secondsLeft);
    void reconnectCountdownEnded();
    // An offline start is about to connect to the local receiver: its servers must listen when the
    // handlers return (a direct connection). Ended follows when that broadcast ends.
    void offlineModeStarting();
    void offlineModeEnded();

private:
    void startChecked();
    void goOnAir();
    void encoderEnded(quint64 generation, const QString& why);
    bool prepareMount(SessionFields& fields);
    bool startEncoder(const EncoderPlan& plan);
    bool startInProcessEncoder(const EncoderPlan& plan);
    void finalBroadcast();
    void finish();
    void fail(std::exception_ptr error);
    void statusTick();
    void countdownTick();
    void setState(State state);
    void updateState();
    bool ask(const QString& title, const QString& text, SessionPrompt::Icon icon);
    void tell(SessionPrompt::Kind kind, const QString& title, const QString& text);

    AudioRuntime& FRuntime;
    QString FProgramFolder;
    Inputs FInputs;
    Schedule FSchedule;
    Prompt FPrompt;
    QStringList FMountCandidates;
    SourceTimeouts FSourceTimeouts;
    TEncodeSet FEncoders;

    std::unique_ptr<BroadcastOutput> FOutput;
    std::unique_ptr<SourceConnection> FConnection;
    std::unique_ptr<EncoderProcess> FEncoder;
    std::unique_ptr<TACMEnc> FAcm;
    std::unique_ptr<OggOpusEncoder> FOpus;
    std::unique_ptr<RecordingFile> FEncodedRecording;
    // The header pages of the current Ogg stream, for the offline mode's late listeners.
    std::unique_ptr<OggHeaderCapture> FOggHeader;
    std::unique_ptr<WaveRecording> FWaveRecording;
    // The encoder of a start whose connection waits for the server's answer.
    std::optional<EncoderPlan> FPendingPlan;
    quint64 FEncoderGeneration = 0;
    TCurrentMode FCurrentEncode = TCurrentMode::cmMP3;
    bool FManualDisconnect = false;
    bool FClosing = false;
    bool FRelief = false;
    bool FOffline = false;
    bool FOfflineRunning = false; // between offlineModeStarting() and offlineModeEnded()
    State FState = State::Idle;
    StatusFigures FStatus;
    QDateTime FBroadcastStartTime;
    SessionFields FBroadcastFields;
    qint64 FSentAll = 0;
    qint64 FTransferredBefore = 0;
    int FCount = 0;
    QTimer* FStatusTimer = nullptr;
    QTimer* FCountdownTimer = nullptr;
    QTimer* FScheduleTimer = nullptr;
};

} // namespace velmaru
