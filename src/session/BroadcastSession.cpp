#include "session/BroadcastSession.h"

#include "audio/AudioRuntime.h"
#include "audio/relay/MessageNumbers.h"
#include "audio/relay/SanitizerHandOff.h"
#include "audio/relay/ThreadSyncs.h"
#include "core/EncoderDetection.h"
#include "core/Errors.h"
#include "core/LatencyTrace.h"
#include "core/MessageCatalogue.h"
#include "core/SecondTicks.h"
#include "core/ServiceConfig.h"
#include "encoding/ACMEnc.h"
#include "encoding/BroadcastOutput.h"
#include "encoding/EncoderProcess.h"
#include "encoding/OggHeaderCapture.h"
#include "encoding/OggOpusEncoder.h"
#include "encoding/RecordingFile.h"
#include "encoding/WaveRecording.h"
#include "net/MountPoint.h"
#include "net/SourceConnection.h"
#include "session/OfflineTarget.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimer>
#include <sys/resource.h>

namespace velmaru {
namespace {

QString refusalMessage(PrepareRefusal refusal) {
    switch (refusal) {
    case PrepareRefusal::InvalidBitrate:
        return message(u"MSG_INVALID_BITRATE");
    case PrepareRefusal::NotFoundAcm:
        return message(u"MSG_NOTFOUNDACM");
    case PrepareRefusal::AcmNotSelected:
        return message(u"MSG_ACMNOTSELECT");
    case PrepareRefusal::NoRateChosen:
        return message(u"MSG_NO_RATE");
    case PrepareRefusal::HighBitrateDeclined:
        break;
    }
    return {};
}

QDateTime wholeSeconds(const QDateTime& moment) {
    const QTime t = moment.time();
    return QDateTime(moment.date(), QTime(t.hour(), t.minute(), t.second()));
}

QTimer* secondTimer(QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setInterval(1000);
    return timer;
}

// Where an encoder's output goes, on the thread that made it: straight to the server while nothing
// of the stream waits for the main thread, and through the hub to the recording and to the server
// otherwise; an Ogg stream's header pages also to `headers`, kept for listeners who join late.
std::function<void(const std::uint8_t*, std::size_t)>
encodedOutput(OggHeaderCapture* headers, SourceConnection& server, const std::atomic<bool>& recording) {
    return [headers, &server, &recording](const std::uint8_t* encoded, std::size_t bytes) {
        if (headers)
            headers->feed(reinterpret_cast<const char*>(encoded), static_cast<qsizetype>(bytes));
        latency_trace::noteEncoded(bytes);
        if (bytes == 0)
            return;
        const std::size_t sent = server.sendDirect(encoded, bytes);
        if (sent == 0) {
            TThreadSyncs::postCopy(msg::Mp3Encoding, encoded, bytes);
            return;
        }
        if (recording.load())
            TThreadSyncs::postCopy(msg::EncodedForRecording, encoded, bytes);
        if (sent < bytes)
            TThreadSyncs::postCopy(msg::EncodedForServer, encoded + sent, bytes - sent);
    };
}

} // namespace

BroadcastSession::BroadcastSession(AudioRuntime& runtime, const QString& programFolder, QObject* parent)
    : QObject(parent), FRuntime(runtime), FProgramFolder(programFolder),
      FEncoders(detectEncoderFiles(programFolder)), FOutput(std::make_unique<BroadcastOutput>()),
      FConnection(std::make_unique<SourceConnection>()), FAcm(std::make_unique<TACMEnc>()),
      FOpus(std::make_unique<OggOpusEncoder>()) {
    FRuntime.setEncoderOutput(FOutput.get());
    // Writes of the hub to the server or the recording that fail end the session.
    FRuntime.setWriteFailureHandler([this](std::exception_ptr error) { fail(error); });
    // The server's acceptance puts the session on air; any failure of the connection, written to
    // or not, ends it.
    connect(FConnection.get(), &SourceConnection::accepted, this, &BroadcastSession::goOnAir);
    connect(FConnection.get(), &SourceConnection::failed, this, [this](const QString& reason) {
        fail(std::make_exception_ptr(SocketError(reason.toStdString())));
    });

    if (FAcm->GetLoaded()) {
        FEncoders.include(TCurrentMode::cmACM);
        // Its output arrives on the relay thread, like a child encoder's on its reader thread.
        FAcm->setOnEncoded(encodedOutput(nullptr, *FConnection, FRuntime.syncState().Recording));
    }
    // Linked into the program like the MP3 encoder.
    FEncoders.include(TCurrentMode::cmOpus);

    FStatusTimer = new QTimer(this);
    tickOnWholeSeconds(*FStatusTimer);
    connect(FStatusTimer, &QTimer::timeout, this, &BroadcastSession::statusTick);
    FCountdownTimer = secondTimer(this);
    connect(FCountdownTimer, &QTimer::timeout, this, &BroadcastSession::countdownTick);
    // Not on the whole second: the schedule acts in the second that matches, and ticks on a
    // boundary of the clock could straddle a second of the calendar and miss it.
    FScheduleTimer = secondTimer(this);
    connect(FScheduleTimer, &QTimer::timeout, this, [this] {
        // The local time costs a look at the time zone every call: asked only while a moment is set.
        if (FSchedule && FSchedule().armed())
            scheduleTick(QDateTime::currentDateTime());
    });
    FScheduleTimer->start();
}

BroadcastSession::~BroadcastSession() {
    FOutput->detach();
    FRuntime.setEncoderOutput(nullptr);
    FRuntime.setEncodedSinks(nullptr, nullptr);
    FRuntime.setWriteFailureHandler({});
    if (FEncoder)
        FEncoder->stop();
}

QStringList BroadcastSession::acmProfileNames() const {
    QStringList names;
    for (int i = 0; i < FAcm->GetProfileCount(); ++i)
        names.append(FAcm->GetProfileName(i));
    return names;
}

int BroadcastSession::acmDefaultProfile() const {
    return FAcm->IndexOfBitrate(48);
}

bool BroadcastSession::onAir() const {
    return FConnection->isOpen();
}

QByteArray BroadcastSession::oggHeaderPages() const {
    return FOggHeader && FOggHeader->complete() ? FOggHeader->headers() : QByteArray();
}

bool BroadcastSession::reconnectCounting() const {
    return FCountdownTimer->isActive();
}

void BroadcastSession::start() {
    try {
        startChecked();
    } catch (...) {
        fail(std::current_exception());
    }
}

void BroadcastSession::startChecked() {
    if (FClosing || !FInputs)
        return;
    if (onAir() || FConnection->isOpening())
        throw std::runtime_error(message(u"MSG_ALREADY_START").toStdString());

    BroadcastInputs inputs = FInputs();
    FOffline = inputs.offline;
    SessionFields& fields = inputs.fields;
    if (!prepareMount(fields))
        return;
    const RecordingChoice& recording = inputs.recording;
    // An empty box names no folder (QDir would take the working directory for it).
    if ((recording.wave || recording.encoded) &&
        (recording.folder.isEmpty() || !QDir(recording.folder).exists())) {
        tell(SessionPrompt::Kind::Notice, {}, message(u"MSG_STREAMSAVE_NOTFOUND"));
        return;
    }

    // Prepare the encoder.
    FRuntime.clearSoundFilter();
    inputs.stream.acmProfiles = FAcm->GetProfiles();
    const PrepareResult prepared =
        prepareEncoder(inputs.stream, fields.DServer, ServiceConfig::current().DirectoryDomain, [this] {
            return ask(message(u"MSG_CONFIRM"), message(u"MSG_HIGH_BITRATE"), SessionPrompt::Icon::Warning);
        });
    if (!prepared.plan) {
        if (const QString text = refusalMessage(*prepared.refusal); !text.isEmpty())
            tell(SessionPrompt::Kind::Notice, {}, text);
        return;
    }
    const EncoderPlan& plan = *prepared.plan;
    if (plan.lowPassRate)
        FRuntime.designSoundFilter(*plan.lowPassRate);
    if (makesOggPages(plan.mode)) {
        fields.DMount = oggMount(fields.DMount);
        Q_EMIT mountChanged(fields.DMount);
    }
    FCurrentEncode = plan.mode;
    const QString baseName = recordingBaseName(recording.folder, fields.DTitle, QDateTime::currentDateTime());
    if (recording.encoded)
        FEncodedRecording = RecordingFile::create(baseName + plan.extension);
    if (recording.wave)
        FWaveRecording = WaveRecording::create(baseName + QStringLiteral(".wav"));

    // The header pages are kept for the offline mode's late listeners from before it starts.
    FOggHeader = std::make_unique<OggHeaderCapture>();
    if (FOffline) {
        pointAtOfflineReceiver(fields);
        FOfflineRunning = true;
        Q_EMIT offlineModeStarting();
    }
    FTransferredBefore = 0;
    setState(State::Connecting);
    // Connect and send the request; the encoder starts once the server has accepted the source,
    // and a failure ends the session through the error path.
    FPendingPlan = plan;
    FRuntime.setEncodedSinks(FConnection.get(), FEncodedRecording.get());
    FBroadcastFields = fields;
    FConnection->open(buildSourceRequest(fields, plan.description), FSourceTimeouts);
}

void BroadcastSession::goOnAir() {
    if (!FPendingPlan)
        return;
    const EncoderPlan plan = *std::exchange(FPendingPlan, std::nullopt);
    try {
        if (!startEncoder(plan))
            return; // the encoder refused its settings or could not start, and the session has ended
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    FOutput->setConnected(true);

    FStatusTimer->start();
    FManualDisconnect = false;
    FBroadcastStartTime = QDateTime::currentDateTimeUtc();
    setState(State::OnAir);
}

bool BroadcastSession::prepareMount(SessionFields& fields) {
    if (fields.DType != ServerTypeIcecast)
        return true;
    if (fields.DMount.isEmpty() &&
        ask(message(u"MSG_NOTIFY"), message(u"MSG_LEAVE_MOUNTPOINT"), SessionPrompt::Icon::Information)) {
        fields.DMount =
            GetMountPoint(FMountCandidates, *QRandomGenerator::global(), QDateTime::currentDateTime());
        Q_EMIT mountChanged(fields.DMount);
    }
    if (fields.DMount.isEmpty()) {
        tell(SessionPrompt::Kind::Notice, {}, message(u"MSG_ENTER_MOUNTPOINT"));
        return false;
    }
    if (!fields.DMount.startsWith(QLatin1Char('/'))) {
        fields.DMount.prepend(QLatin1Char('/'));
        Q_EMIT mountChanged(fields.DMount);
    }
    return true;
}

bool BroadcastSession::startEncoder(const EncoderPlan& plan) {
    FEncoder.reset();
    if (plan.commandLine.isEmpty())
        return startInProcessEncoder(plan);

    const auto output = encodedOutput(makesOggPages(plan.mode) ? FOggHeader.get() : nullptr, *FConnection,
                                      FRuntime.syncState().Recording);
    // An encoder that ends by itself would leave the server connected with nothing to send: its
    // end is an error of the session. The number tells a late report of an earlier encoder apart.
    const quint64 generation = ++FEncoderGeneration;
    FEncoder = EncoderProcess::start(plan.commandLine, FProgramFolder, output,
                                     [this, generation](const QString& why) {
                                         // Posted from the encoder's reader thread: the text travels through
                                         // Qt's event queue.
                                         markHandedOff(this);
                                         QMetaObject::invokeMethod(
                                             this,
                                             [this, generation, why] {
                                                 takeHandedOff(this);
                                                 encoderEnded(generation, why);
                                             },
                                             Qt::QueuedConnection);
                                     });
    if (!FEncoder)
        throw std::runtime_error(
            QStringLiteral("The encoder cannot be started: %1").arg(plan.commandLine).toStdString());
    FOutput->attach(FEncoder.get(), {}, FWaveRecording.get());
    // Once it runs, the encoder gets a higher priority (high in relief mode).
    const pid_t pid = FEncoder->pid();
    QTimer::singleShot(1000, this, [this, pid] {
        if (FEncoder && FEncoder->pid() == pid)
            EncoderProcess::raisePriority(pid, FRelief);
    });
    return true;
}

void BroadcastSession::encoderEnded(quint64 generation, const QString& why) {
    if (FEncoder && generation == FEncoderGeneration && FState == State::OnAir)
        fail(std::make_exception_ptr(
            std::runtime_error(QStringLiteral("The encoder stopped: %1").arg(why).toStdString())));
}

bool BroadcastSession::startInProcessEncoder(const EncoderPlan& plan) {
    if (plan.mode == TCurrentMode::cmOpus) {
        FOpus->setOnEncoded(encodedOutput(FOggHeader.get(), *FConnection, FRuntime.syncState().Recording));
        // The page offers only rates Opus codes; another one can come from a hand-edited settings
        // file, and ends the session like an encoder program that cannot start.
        if (!FOpus->start(plan.bitrateKbps))
            throw std::runtime_error(QStringLiteral("The Opus encoder cannot encode %1 kbit/s")
                                         .arg(plan.bitrateKbps)
                                         .toStdString());
        OggOpusEncoder* encoder = FOpus.get();
        FOutput->attach(
            nullptr,
            [encoder](const std::uint8_t* block, std::size_t bytes) { encoder->write(block, bytes); },
            FWaveRecording.get());
        return true;
    }

    FAcm->setDestinationProfile(*plan.acmProfile);
    if (FAcm->QuerySettings() < 0) {
        tell(SessionPrompt::Kind::Critical, message(u"MSG_ERROR"), message(u"MSG_INVALID_QUERY"));
        FManualDisconnect = true;
        finalBroadcast();
        return false;
    }
    FAcm->Execute();
    TACMEnc* encoder = FAcm.get();
    FOutput->attach(
        nullptr,
        [encoder](const std::uint8_t* block, std::size_t bytes) { encoder->WriteBuffer(block, bytes); },
        FWaveRecording.get());
    return true;
}

void BroadcastSession::stop() {
    FManualDisconnect = true;
    try {
        finalBroadcast();
    } catch (...) {
        fail(std::current_exception());
    }
}

void BroadcastSession::stopAfterError() {
    try {
        finalBroadcast();
    } catch (...) {
        // Closing after an error may fail too; that one is not reported again.
    }
}

void BroadcastSession::close() {
    FClosing = true;
    cancelReconnect();
    if (onAir() || FConnection->isOpening())
        stop();
}

void BroadcastSession::finalBroadcast() {
    if (FState == State::Connecting || FState == State::OnAir)
        setState(State::Stopping);
    FOutput->detach();
    FPendingPlan.reset();
    // Returns at once: a pending connection is dropped, an open one closes in the background.
    FRuntime.setEncodedSinks(nullptr, FEncodedRecording.get());
    FConnection->close();
    if (std::exchange(FOfflineRunning, false))
        Q_EMIT offlineModeEnded();
    finish();
}

void BroadcastSession::finish() {
    FRuntime.setEncodedSinks(nullptr, FEncodedRecording.get());
    if (FEncoder) {
        FEncoder->stop();
        FEncoder.reset();
    }
    // The relay thread no longer feeds the in-process encoders (the output was detached): the last
    // frames can go.
    if (FCurrentEncode == TCurrentMode::cmACM && FAcm->isEncoding())
        FAcm->flush();
    FOpus->finish();
    // The encoders have handed over all they made; it lands in the recording before that closes.
    FRuntime.deliverHandedOff();
    FRuntime.clearSoundFilter();
    if (!FManualDisconnect && !FClosing && FInputs) {
        const ReconnectSettings reconnect = FInputs().reconnect;
        if (reconnect.enabled) {
            FCount = reconnect.seconds;
            FCountdownTimer->start();
            Q_EMIT reconnectCountdownStarted();
        }
    }
    FStatusTimer->stop();
    if (FWaveRecording) {
        FWaveRecording->finish();
        FWaveRecording.reset();
    }
    FRuntime.setEncodedSinks(nullptr, nullptr);
    if (FEncodedRecording)
        FEncodedRecording->close();
    FEncodedRecording.reset();

    FStatus = StatusFigures{};
    Q_EMIT statusChanged(FStatus);
    updateState();
}

void BroadcastSession::fail(std::exception_ptr error) {
    Q_EMIT failed(errorText(error), isSocketError(error));
    // Every error ends the session, once the handler that raised it has returned.
    QMetaObject::invokeMethod(this, &BroadcastSession::stopAfterError, Qt::QueuedConnection);
}

void BroadcastSession::statusTick() {
    const qint64 total = FConnection->sentBytes();
    const qint64 sendSize = total - FTransferredBefore;
    FTransferredBefore = total;
    const int activity = FStatus.activity + 15;
    FStatus.activity = activity >= 100 ? 0 : activity;
    FStatus.throughput = static_cast<int>(std::min<qint64>(sendSize, std::numeric_limits<int>::max()));
    FSentAll += sendSize;
    FStatus.speedText = QString::asprintf("%.03f kbps", static_cast<double>(sendSize) * 8 / 1024);
    FStatus.totalText = QString::asprintf("Total of %.04f MB sent", static_cast<double>(FSentAll) / 1048576);
    if (FEncodedRecording && FEncodedRecording->failed()) {
        // The disk is full: the recording ends, the broadcast goes on.
        FRuntime.setEncodedSinks(FConnection.get(), nullptr);
        FEncodedRecording.reset();
    }
    Q_EMIT statusChanged(FStatus);
}

void BroadcastSession::countdownTick() {
    if (FCount <= 0) {
        FCountdownTimer->stop();
        Q_EMIT reconnectCountdownEnded();
        start();
        updateState();
        return;
    }
    --FCount;
    Q_EMIT reconnectCountdownTicked(FCount);
}

void BroadcastSession::cancelReconnect() {
    if (!FCountdownTimer->isActive())
        return;
    FCountdownTimer->stop();
    Q_EMIT reconnectCountdownEnded();
    updateState();
}

void BroadcastSession::scheduleTick(const QDateTime& now) {
    if (!FSchedule)
        return;
    const BroadcastSchedule schedule = FSchedule();
    const QDateTime second = wholeSeconds(now);
    if (schedule.start.enabled && wholeSeconds(schedule.start.at) == second)
        start();
    if (schedule.end.enabled && wholeSeconds(schedule.end.at) == second)
        stop();
}

void BroadcastSession::setRelief(bool down) {
    FRelief = down;
    if (FEncoder)
        EncoderProcess::raisePriority(FEncoder->pid(), down);
    // Refused without privilege: then nothing changes.
    setpriority(PRIO_PROCESS, 0, down ? -10 : 0);
}

void BroadcastSession::setState(State state) {
    if (FState == state)
        return;
    FState = state;
    Q_EMIT stateChanged(state);
}

void BroadcastSession::updateState() {
    setState(onAir()                    ? State::OnAir
             : FConnection->isOpening() ? State::Connecting
             : reconnectCounting()      ? State::WaitingToReconnect
                                        : State::Idle);
}

bool BroadcastSession::ask(const QString& title, const QString& text, SessionPrompt::Icon icon) {
    return FPrompt && FPrompt({SessionPrompt::Kind::Question, title, text, icon});
}

void BroadcastSession::tell(SessionPrompt::Kind kind, const QString& title, const QString& text) {
    if (FPrompt)
        FPrompt({kind, title, text});
}

} // namespace velmaru
