#include "ui/MainWindow.h"

#include "audio/AudioGraph.h"
#include "audio/IIRFilter.h"
#include "audio/MessageNumbers.h"
#include "audio/RelayMixer.h"
#include "audio/RelayThread.h"
#include "audio/ThreadSyncs.h"
#include "core/EncoderDetection.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Levels.h"
#include "core/MessageCatalogue.h"
#include "core/MovingProcess.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "encoding/ACMEnc.h"
#include "encoding/BroadcastOutput.h"
#include "encoding/EncoderProcess.h"
#include "encoding/OggHeaderCapture.h"
#include "encoding/RecordingFile.h"
#include "encoding/WaveRecording.h"
#include "net/SourceConnection.h"
#include "ui/DialogACMMP3.h"
#include "ui/DialogController.h"
#include "ui/DialogDataFlow.h"
#include "ui/DialogException.h"
#include "ui/DialogReconnect.h"
#include "ui/FormAdvance.h"
#include "ui/FormEffect.h"
#include "ui/FormGeneral.h"
#include "ui/FormGraph.h"
#include "ui/FormInternal.h"
#include "ui/FormPanel.h"
#include "ui/FormStream.h"
#include "ui/FormTool.h"
#include "ui/LiveMuteLink.h"
#include "ui/LoadingForm.h"
#include "ui/MusicGauge.h"
#include "ui/PageForm.h"
#include "ui/PageList.h"
#include "ui/SettingsFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace velmaru {
namespace {

bool askWithMessageBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool isSocketError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SocketError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), FAskYesNo(askWithMessageBox) {
    FormCreate(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
}

TForm1::~TForm1() {
    // Threads first: they work on the objects below.
    MeterThread.reset();
    FAudioGraph.reset();
    FActiveRelayMixer.store(nullptr);
    RelayThread.reset();
    MessageCatalogue::install(nullptr);
}

void TForm1::FormCreate(const QString& programFolder) {
    // Program folder and its write test: settings are only ever saved into a writable folder.
    ProgramFolder::setPath(programFolder);
    ProgramFolder::runWriteTest();
    ServiceConfig::setCurrent(ServiceConfig::load(ProgramFolder::file(QStringLiteral("Services.ini"))));

    FMessages = std::make_unique<MessageCatalogue>();
    FMessages->load(ProgramFolder::file(QStringLiteral("Messages.ini")));
    MessageCatalogue::install(FMessages.get());

    buildControls();
    FServerList = loadServerList(ProgramFolder::file(QStringLiteral("Servers.ini")));
    createPages();
    FMountCandidate = readListFile(ProgramFolder::file(QStringLiteral("MountDictionary.ini")));

    // Queues and the sync hub exist before any thread that posts to them.
    FSyncState = std::make_unique<TSyncState>();
    FSyncs = std::make_unique<TThreadSyncs>(
        *FSyncState, FControls, [this] { return FormInternal->isVisible(); },
        [this](std::exception_ptr error) { ApplicationEvents1Exception(error); });

    SubsonicFilterIIR = std::make_unique<TIIRCascader>(makeSubsonicFilter());

    detectEncoders();

    RelayThread = std::make_unique<TRelayThread>([this](HeapBlock& block) {
        if (TRelayMixer* mixer = FActiveRelayMixer.load())
            mixer->process(block);
    });

    buildAudioGraph();
    buildSession();

    DevReloadButtonClick();
    FSettings = std::make_unique<TSettingsFile>(ProgramFolder::file(QStringLiteral("settings.ini")),
                                                SettingsTargets{*FormGeneral, *FormAdvance, *FormStream,
                                                                *FormInternal, *FormEffect, *FormTool,
                                                                *DevCombo, FHeld});
    FSettings->LoadSettings();
    if (DevCombo->currentIndex() < 0)
        DevCombo->setCurrentIndex(0);
    // The loaded values reach everything that follows them.
    FormGeneral->PropGrid2DJValueChange();
    if (FHeld.Font)
        ChangeFont(fontFromRecord(*FHeld.Font));
    restorePlacement();

    DialogDataFlow = std::make_unique<TDialogDataFlow>(this);
    DialogException = std::make_unique<TDialogException>();
    QCoreApplication::instance()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A window shown, hidden, minimised or covered whole changes whether any meter can be seen.
    if (event->type() == QEvent::Expose)
        updateMetersSeen();
    // The Pause key mutes the live input from anywhere in the program.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        FormInternal->SpeedLiveMute->click();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::createPages() {
    // Owned here, in page-list order; the typed pointers are for wiring.
    const auto keep = [this](std::size_t index, auto page) {
        auto* typed = page.get();
        Pages[index] = std::move(page);
        connect(typed, &TPageForm::closedWhileFloating, this, &TForm1::FormsCloseProc, Qt::QueuedConnection);
        return typed;
    };
    FormGeneral = keep(0, std::make_unique<TFormGeneral>(FControls, FServerList));
    FormAdvance = keep(1, std::make_unique<TFormAdvance>(FControls));
    FormStream = keep(2, std::make_unique<TFormStream>());
    FormInternal = keep(3, std::make_unique<TFormInternal>(FControls));
    FormEffect = keep(4, std::make_unique<TFormEffect>(FControls));
    keep(5, std::make_unique<TPageForm>(QStringLiteral("FormSound"), QStringLiteral("サウンド")));
    FormGraph = keep(6, std::make_unique<TFormGraph>());
    keep(7, std::make_unique<TPageForm>(QStringLiteral("FormMonitor"), QStringLiteral("モニタリング")));
    FormTool = keep(8, std::make_unique<TFormTool>(FControls));

    linkLiveMutes(*FormAdvance, *FormInternal, *FormEffect);

    // The hand controller mirrors the master volume and mute both ways.
    DialogController = std::make_unique<TDialogController>();
    connect(FormGeneral, &TFormGeneral::masterVolumeChanged, DialogController.get(),
            &TDialogController::setVolumePosition);
    connect(DialogController.get(), &TDialogController::volumePositionChanged, FormGeneral,
            &TFormGeneral::setMasterVolumePosition);
    connect(FormGeneral, &TFormGeneral::masterMuteChanged, DialogController.get(),
            &TDialogController::setMute);
    connect(DialogController.get(), &TDialogController::muteChanged, FormGeneral,
            &TFormGeneral::setMasterMute);
}

void TForm1::detectEncoders() {
    FEnableEncode = detectEncoderFiles(ProgramFolder::path());
    createInProcessEncoder();
    FormStream->applyEncoderAvailability(FEnableEncode);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The second start-up step runs once, after the first show; restoring from the tray only shows.
    if (FShowedOnce)
        return;
    FShowedOnce = true;
    QTimer::singleShot(0, this, &TForm1::FormShowed);
}

void TForm1::FormShowed() {
    // Docking waits until the window has been painted once, so the user sees it at once.
    QTimer::singleShot(0, this, &TForm1::dockPages);
    DevComboChange();
    raise();
    activateWindow();
    MeterProc();
}

void TForm1::buildAudioGraph() {
    FAudioGraph = std::make_unique<TAudioGraph>();
    TAudioGraph& graph = *FAudioGraph;
    FRelayMixer = std::make_unique<TRelayMixer>(
        FControls,
        TRelayMixer::Graph{&graph.playerMixer(), &graph.voiceChatMixer(), &graph.loopbackMixer(),
                           &graph.monitor(), SubsonicFilterIIR.get(), &SoundFilter},
        FSyncState->SyncCounter);
    FActiveRelayMixer.store(FRelayMixer.get());
}

void TForm1::DevComboChange() {
    FAudioGraph->switchCapture(DevCombo->currentIndex(),
                               [relay = RelayThread.get()](const std::uint8_t* block, std::size_t bytes) {
                                   relay->postBlock(HeapBlock::copyOf(block, bytes));
                               });
    // The relay thread raises its priority again on its next block.
    FRelayMixer->ThreadPriorityFlag = false;
}

void TForm1::MeterProc() {
    TMeterThread::Hooks hooks;
    hooks.take = [this](TMeterThread::Cycle& cycle) {
        cycle.scopeVisible = FormGraph->isVisible();
        cycle.spectrumWanted = cycle.scopeVisible && FormGraph->spectrumWanted();
        cycle.full = takeMeterFrames(FSyncState->MeterQueue, cycle.frames);
    };
    hooks.analyse = [this](const TMeterThread::Cycle& cycle) {
        if (!cycle.scopeVisible)
            return;
        FScopeFrame.samples = cycle.frames;
        FScopeFrame.hasSpectra = false;
        if (cycle.spectrumWanted)
            FScopeAnalyser.analyse(FScopeFrame);
    };
    hooks.show = [this](const TMeterThread::Cycle& cycle) { showMeterCycle(cycle); };
    MeterThread = std::make_unique<TMeterThread>(std::move(hooks), this);
    updateMetersSeen();
}

void TForm1::updateMetersSeen() {
    if (!MeterThread)
        return;
    const auto seen = [](const QWidget* window) {
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    MeterThread->setResting(!seen(this) && !seen(DialogController.get()) && !seen(FormGraph->window()));
}

void TForm1::showMeterCycle(const TMeterThread::Cycle& cycle) {
    if (cycle.scopeVisible)
        FormGraph->drawFrame(FScopeFrame);
    FRelayMixer->ToolPageShowing = FormTool->isVisible();
    MusicGauge1->setProgress(levels::meterReading(cycle.peaks.left));
    MusicGauge2->setProgress(levels::meterReading(cycle.peaks.right));
    if (DialogController->isVisible())
        DialogController->setLevels(MusicGauge1->Progress(), MusicGauge2->Progress());
}

void TForm1::dockPages() {
    TLoadingForm indicator;
    const QPoint centre = PageControl1->mapToGlobal(PageControl1->rect().center());
    indicator.move(centre - indicator.rect().center());
    indicator.show();
    QCoreApplication::processEvents();

    for (int i = 1; i <= kPageCount; ++i) {
        TPageForm* page = pageForm(i);
        page->setHomePanel(formPanel(i));
        formPanel(i)->SetForm(page);
        QCoreApplication::processEvents();
    }
    for (TFormPanel* panel : FormPanels)
        panel->setCaption(QStringLiteral("フロート中です"));

    AdvPolyList1->choose(1);
    PageControl1->setCurrentIndex(0);
    FDockingFinished = true;

    // The periodic work: the listen address every second.
    Timer6 = new QTimer(this);
    connect(Timer6, &QTimer::timeout, this, &TForm1::Timer6Timer);
    Timer6->start(1000);
    Timer6Timer();
}

int TForm1::shownPage() const {
    return PageControl1->currentIndex() + 1;
}

int TForm1::FormValues(int selector, int current) const {
    return controlPosition(FControls, selector).value_or(current);
}

void TForm1::BitFloatClick() {
    TFormPanel* panel = formPanel(shownPage());
    QWidget* form = panel->Form();
    if (!form)
        return;
    panel->SetForm(nullptr);
    form->resize(515, 370);
    form->move(frameGeometry().center() - form->rect().center());
    form->show();
    form->raise();
}

void TForm1::FormsCloseProc(TPageForm* form) {
    if (form && form->homePanel())
        form->homePanel()->SetForm(form);
}

void TForm1::ApplicationEvents1Exception(std::exception_ptr error) {
    const QString text = errorText(error);
    try {
        if (isSocketError(error))
            LabelStatus->setText(text);
        // Any error ends a running broadcast.
        QMetaObject::invokeMethod(this, &TForm1::FinalBroadcastByMsg, Qt::QueuedConnection);
        DialogException->showError(text);
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

bool TForm1::FormCloseQuery() {
    const QString title = message(u"MSG_CONFIRM");
    if (!FAskYesNo(title, message(u"MSG_CONFIRM_EXIT")))
        return false;
    if (onAir()) {
        // Leaving while on air ends the broadcast first; No keeps both running.
        if (!FAskYesNo(title, message(u"MSG_CONFIRM_EXIT2")))
            return false;
        ManualDisconnect = true;
        guarded([this] { FinalBroadcast(); });
    }
    FStreamEndSign = true;
    if (FRelayMixer)
        FRelayMixer->StreamEndSign = true;
    if (MeterThread)
        MeterThread->stop();
    return true;
}

void TForm1::FormClose() {
    try {
        // Take every page out of its panel before the pages are freed.
        for (TFormPanel* panel : FormPanels)
            panel->SetForm(nullptr);
        for (auto& page : Pages)
            page->hide();

        FSettings->SaveSettings();
        savePlacement();
        // No periodic work may reach the objects freed below.
        for (QTimer* timer : {Timer2, Timer3, Timer5, Timer6}) {
            if (timer)
                timer->stop();
        }
        DialogReconnect->close();
        MeterThread.reset();
        FAudioGraph.reset();
        waitForHandOffs();

        FSyncs.reset();
        FSyncState.reset();
        MessageCatalogue::install(nullptr);
        FMessages.reset();
        for (auto& page : Pages)
            page.reset();
        DialogController.reset();
        DialogException->hide();
        RelayThread->postQuit();

        if (QFile::exists(ProgramFolder::file(QStringLiteral("moving.tmp"))))
            runMovingProcess(ProgramFolder::path());
    } catch (...) {
        // Teardown never reports; a failing step skips the rest.
    }
}

// The window's own placement lives in the same file, section "Form1".
void TForm1::restorePlacement() {
    IniFile ini;
    if (!ini.load(ProgramFolder::file(QStringLiteral("settings.ini"))) ||
        !ini.sectionExists(QStringLiteral("Form1")))
        return;
    const QString section = QStringLiteral("Form1");
    const QPoint topLeft(ini.readInteger(section, QStringLiteral("Left"), x()),
                         ini.readInteger(section, QStringLiteral("Top"), y()));
    // Only a place where the window can be seen.
    if (QGuiApplication::screenAt(topLeft + QPoint(20, 20)))
        move(topLeft);
}

void TForm1::savePlacement() {
    if (!ProgramFolder::writable())
        return;
    const QString path = ProgramFolder::file(QStringLiteral("settings.ini"));
    IniFile ini;
    ini.load(path);
    const QString section = QStringLiteral("Form1");
    const QRect frame = frameGeometry();
    ini.writeInteger(section, QStringLiteral("Left"), frame.left());
    ini.writeInteger(section, QStringLiteral("Top"), frame.top());
    ini.writeInteger(section, QStringLiteral("Right"), frame.right() + 1);
    ini.writeInteger(section, QStringLiteral("Bottom"), frame.bottom() + 1);
    ini.writeBool(section, QStringLiteral("Maximized"), isMaximized());
    ini.save(path);
}

void TForm1::waitForHandOffs() {
    // Blocks still on their way from the relay thread are acknowledged by the hub; give them a
    // moment, then drain them for a bounded time so a stuck worker cannot hold the exit.
    QThread::msleep(1000);
    QElapsedTimer timer;
    timer.start();
    while (FSyncState->SyncCounter.load() > 0 && timer.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace velmaru
