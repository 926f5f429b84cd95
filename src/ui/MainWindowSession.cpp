// The broadcast session of the main window: start, stop, the status tick, the listen address,
// reconnection and the schedule.
#include "ui/MainWindow.h"

#include "audio/IIRFilter.h"
#include "audio/MessageNumbers.h"
#include "audio/RelayMixer.h"
#include "audio/ThreadSyncs.h"
#include "core/Errors.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "encoding/BroadcastOutput.h"
#include "encoding/EncoderPlan.h"
#include "encoding/EncoderProcess.h"
#include "encoding/OggHeaderCapture.h"
#include "encoding/RecordingFile.h"
#include "encoding/WaveRecording.h"
#include "net/MountPoint.h"
#include "net/SourceConnection.h"
#include "ui/Artwork.h"
#include "ui/DialogController.h"
#include "ui/DialogReconnect.h"
#include "ui/FormAdvance.h"
#include "ui/FormGeneral.h"
#include "ui/FormStream.h"
#include "ui/PropertyList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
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
    case PrepareRefusal::HighBitrateDeclined:
        break;
    }
    return {};
}

} // namespace

void TForm1::buildSession() {
    FOutput = std::make_unique<BroadcastOutput>();
    FRelayMixer->Encoder = FOutput.get();
    FConnection = std::make_unique<SourceConnection>();
    // A server that hangs up while nothing is being written is noticed too.
    connect(FConnection.get(), &SourceConnection::dropped, this, [this](const QString& reason) {
        ApplicationEvents1Exception(std::make_exception_ptr(SocketError(reason.toStdString())));
    });
    DialogReconnect = std::make_unique<TDialogReconnect>([this] { guarded([this] { StartBroadcast(); }); });

    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    Timer2 = new QTimer(this);
    connect(Timer2, &QTimer::timeout, this, [this] {
        FormStream->setMeterQueueLength(static_cast<int>(FSyncState ? FSyncState->MeterQueue.size() : 0));
    });
    Timer2->start(1000);
    Timer5 = new QTimer(this);
    connect(Timer5, &QTimer::timeout, this, [this] { guarded([this] { Timer5Timer(); }); });
    Timer5->start(1000);

    connect(BitStart, &QPushButton::clicked, this, [this] { guarded([this] { StartBroadcast(); }); });
    connect(BitFinal, &QPushButton::clicked, this, [this] { guarded([this] { BitFinalClick(); }); });
    connect(TrayStart, &QAction::triggered, this, [this] { guarded([this] { StartBroadcast(); }); });
    connect(TrayFinal, &QAction::triggered, this, [this] { guarded([this] { BitFinalClick(); }); });
    connect(SpeedRelief, &QPushButton::toggled, this, &TForm1::SpeedReliefClick);
}

void TForm1::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        ApplicationEvents1Exception(std::current_exception());
    }
}

void TForm1::notice(const QString& text) {
    if (FNotice)
        FNotice(text);
    else
        QMessageBox::information(this, QApplication::applicationName(), text);
}

bool TForm1::onAir() const {
    return FConnection && FConnection->isOpen();
}

SessionFields TForm1::sessionFieldsFromPages() const {
    SessionFields d;
    const TPropertyList& program = *FormGeneral->PropGrid1;
    const TPropertyList& directory = *FormGeneral->PropGrid2;
    d.DTitle = program.value(QStringLiteral("Title"));
    d.DGenre = program.value(QStringLiteral("Genre"));
    d.DExplain = program.value(QStringLiteral("Explain"));
    d.DURL = program.value(QStringLiteral("URL"));
    d.DMount = program.value(QStringLiteral("Mount"));
    d.DDJ = directory.value(QStringLiteral("DJ"));
    d.DICQ = directory.value(QStringLiteral("ICQ"));
    d.DAIM = directory.value(QStringLiteral("AIM"));
    d.DIRC = directory.value(QStringLiteral("IRC"));
    d.Utf8Mode = directory.value(QStringLiteral("Charset")).toLower() == u"utf-8";
    d.DServer = FormGeneral->EditServer->currentText();
    d.DPort = FormGeneral->SpinPort->value();
    d.DPassword = FormGeneral->EditPassword->text();
    d.DType = FormGeneral->serverType();
    d.PublicServer = FormGeneral->CheckPublicServer->isChecked();
    return d;
}

StreamChoice TForm1::streamChoiceFromPage() const {
    StreamChoice c;
    const TFormStream& s = *FormStream;
    c.codec = s.EncType2->isChecked()   ? StreamChoice::Codec::Ogg
              : s.EncType3->isChecked() ? StreamChoice::Codec::AAC
                                        : StreamChoice::Codec::MP3;
    c.engine = s.SpeedACM->isChecked()    ? StreamChoice::Engine::ACM
               : s.SpeedLame->isChecked() ? StreamChoice::Engine::Lame
                                          : StreamChoice::Engine::Gogo;
    c.bitrateRow = s.EncodeBrate->currentIndex();
    c.bitrateText = s.EncodeBrate->currentText();
    c.sampleRateText = s.EncodeSRate->currentText();
    c.stereo = s.EncodeChannel->currentIndex() == 1;
    c.psychoacoustic = s.EncodeUsePsyAnalize->isChecked();
    c.lowpass16k = s.EncodeUseLPF->isChecked();
    c.oggQualityPosition = s.TrackQuality->value();
    c.aacBitrateText = s.ComboAACBit->currentText();
    c.aacHE = s.ComboAACType->currentIndex() == 0;
    c.acmProfiles = FAcmProfiles;
    c.acmSelected = s.ListACM->currentRow();
    return c;
}

void TForm1::StartBroadcast() {
    if (FStreamEndSign)
        return; // the program is closing
    if (onAir())
        throw std::runtime_error(message(u"MSG_ALREADY_START").toStdString());

    SessionFields session = sessionFieldsFromPages();
    TPropertyList& program = *FormGeneral->PropGrid1;
    if (session.DType == ServerTypeIcecast) {
        if (session.DMount.isEmpty() && FAskYesNo(message(u"MSG_NOTIFY"), message(u"MSG_LEAVE_MOUNTPOINT"))) {
            session.DMount =
                GetMountPoint(FMountCandidate, *QRandomGenerator::global(), QDateTime::currentDateTime());
            program.setValue(QStringLiteral("Mount"), session.DMount);
        }
        if (session.DMount.isEmpty()) {
            notice(message(u"MSG_ENTER_MOUNTPOINT"));
            return;
        }
        if (!session.DMount.startsWith(QLatin1Char('/'))) {
            session.DMount.prepend(QLatin1Char('/'));
            program.setValue(QStringLiteral("Mount"), session.DMount);
        }
    }

    const bool recordWave = FormStream->CheckSaveStreamWave->isChecked();
    const bool recordEncoded = FormStream->CheckSaveStreamMP3->isChecked();
    const QString folder = FormStream->EditSaveStream->text();
    if ((recordWave || recordEncoded) && !QDir(folder).exists()) {
        notice(message(u"MSG_STREAMSAVE_NOTFOUND"));
        return;
    }

    // Prepare the encoder.
    SoundFilter.clear();
    const PrepareResult prepared =
        prepareEncoder(streamChoiceFromPage(), session.DServer, ServiceConfig::current().DirectoryDomain,
                       [this] { return FAskYesNo(message(u"MSG_CONFIRM"), message(u"MSG_HIGH_BITRATE")); });
    if (!prepared.plan) {
        if (const QString text = refusalMessage(*prepared.refusal); !text.isEmpty())
            notice(text);
        return;
    }
    const EncoderPlan& plan = *prepared.plan;
    if (plan.lowPassRate)
        SoundFilter.design(*plan.lowPassRate);
    if (plan.mode == TCurrentMode::cmOgg) {
        session.DMount = oggMount(session.DMount);
        program.setValue(QStringLiteral("Mount"), session.DMount);
    }
    CurrentEncode = plan.mode;
    const QString baseName = recordingBaseName(folder, session.DTitle, QDateTime::currentDateTime());
    if (recordEncoded)
        Mp3Log = RecordingFile::create(baseName + plan.extension);
    FSyncState->Mp3Log = Mp3Log.get();
    if (recordWave)
        WaveLog = WaveRecording::create(baseName + QStringLiteral(".wav"));

    BitStart->setEnabled(false);
    BitFinal->setEnabled(true);
    TrayIcon1->setIcon(artwork::trayOnAir());
    FTransferredBefore = 0;

    // Connect and send the request; a failure reaches the error handler, which stops the session.
    FSyncState->ServerConnection = FConnection.get();
    FConnection->open(buildSourceRequest(session, plan.description));

    if (!startEncoder(plan))
        return; // the in-process encoder refused its settings and the session has ended
    FOutput->setConnected(true);

    Timer3->start();
    ManualDisconnect = false;
    DialogController->setOnAir(true);
    EnableControls(false);
}

bool TForm1::startEncoder(const EncoderPlan& plan) {
    Encoder.reset();
    if (plan.mode == TCurrentMode::cmACM)
        return startInProcessEncoder(plan);

    // The Ogg stream's header pages are kept for listeners who join late.
    OggHeader = std::make_unique<OggHeaderCapture>();
    OggHeaderCapture* headers = plan.mode == TCurrentMode::cmOgg ? OggHeader.get() : nullptr;
    const auto output = [headers](const std::uint8_t* encoded, std::size_t bytes) {
        if (headers)
            headers->feed(reinterpret_cast<const char*>(encoded), static_cast<qsizetype>(bytes));
        TThreadSyncs::postCopy(msg::Mp3Encoding, encoded, bytes);
    };
    // A missing or failing encoder leaves the broadcast connected with nothing to send.
    Encoder = EncoderProcess::start(plan.commandLine, ProgramFolder::path(), output);
    FOutput->attach(Encoder.get(), {}, WaveLog.get());
    if (Encoder) {
        // Once it runs, the encoder gets a higher priority (high in relief mode).
        const pid_t pid = Encoder->pid();
        QTimer::singleShot(1000, this, [this, pid] {
            if (Encoder && Encoder->pid() == pid)
                EncoderProcess::raisePriority(pid, SpeedRelief->isChecked());
        });
    }
    return true;
}

void TForm1::BitFinalClick() {
    ManualDisconnect = true;
    FinalBroadcast();
}

void TForm1::FinalBroadcast() {
    FOutput->detach();
    if (FConnection->isOpen()) {
        FSyncState->ServerConnection = nullptr;
        try {
            FConnection->close();
        } catch (...) {
            finishSession();
            throw;
        }
    }
    finishSession();
}

void TForm1::finishSession() {
    FSyncState->ServerConnection = nullptr;
    QThread::msleep(100);
    if (Encoder) {
        Encoder->stop();
        Encoder.reset();
    }
    stopInProcessEncoder();
    SoundFilter.clear();
    if (!ManualDisconnect && FormAdvance->CheckReconnect->isChecked() && !FStreamEndSign)
        DialogReconnect->startCountdown(FormAdvance->SpinReconnect->value());
    Timer3->stop();
    if (WaveLog) {
        WaveLog->finish();
        WaveLog.reset();
    }
    FSyncState->Mp3Log = nullptr;
    if (Mp3Log)
        Mp3Log->close();
    Mp3Log.reset();

    LabelSpeed->setText(QStringLiteral("Speed"));
    LabelStatus->setText(QStringLiteral("Status"));
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    BitStart->setEnabled(true);
    BitFinal->setEnabled(false);
    TrayIcon1->setIcon(artwork::trayIdle());
    EnableControls(true);
    DialogController->setOnAir(false);
}

void TForm1::FinalBroadcastByMsg() {
    guarded([this] { FinalBroadcast(); });
}

void TForm1::EnableControls(bool enable) {
    FormGeneral->setOnAir(!enable);
    FormStream->setOnAir(!enable);
    TrayStart->setEnabled(enable);
    TrayFinal->setEnabled(!enable);
}

void TForm1::Timer3Timer() {
    const qint64 total = FConnection->sentBytes();
    const qint64 sendSize = total - FTransferredBefore;
    FTransferredBefore = total;
    const int activity = ProgressBar1->value() + 15;
    ProgressBar1->setValue(activity >= 100 ? 0 : activity);
    ProgressBar2->setValue(static_cast<int>(std::min<qint64>(sendSize, ProgressBar2->maximum())));
    SentAll += sendSize;
    LabelSpeed->setText(QString::asprintf("%.03f kbps", static_cast<double>(sendSize) * 8 / 1024));
    LabelStatus->setText(QString::asprintf("Total of %.04f MB sent", static_cast<double>(SentAll) / 1048576));
    if (Mp3Log && Mp3Log->failed()) {
        // The disk is full: the recording ends, the broadcast goes on.
        FSyncState->Mp3Log = nullptr;
        Mp3Log.reset();
    }
}

void TForm1::Timer6Timer() {
    EditCast->setText(listenAddress(FormGeneral->serverType(), FormGeneral->EditServer->currentText(),
                                    FormGeneral->SpinPort->value(),
                                    FormGeneral->PropGrid1->value(QStringLiteral("Mount"))));
}

void TForm1::Timer5Timer() {
    const TFormAdvance& a = *FormAdvance;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const auto moment = [](const QDateEdit* date, const QTimeEdit* time) {
        const QTime t = time->time();
        return QDateTime(date->date(), QTime(t.hour(), t.minute(), t.second()));
    };
    if (a.CheckAutoStart->isChecked() && moment(a.AutoStartDatePicker, a.AutoStartTimePicker) == now)
        StartBroadcast();
    if (a.CheckAutoEnd->isChecked() && moment(a.AutoEndDatePicker, a.AutoEndTimePicker) == now) {
        ManualDisconnect = true;
        FinalBroadcast();
    }
}

void TForm1::SpeedReliefClick(bool down) {
    if (Encoder)
        EncoderProcess::raisePriority(Encoder->pid(), down);
    // Refused without privilege: then nothing changes.
    setpriority(PRIO_PROCESS, 0, down ? -10 : 0);
}

} // namespace velmaru
