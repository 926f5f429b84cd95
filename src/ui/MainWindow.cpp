#include "ui/MainWindow.h"

#include "audio/AudioRuntime.h"
#include "core/Errors.h"
#include "core/Levels.h"
#include "core/MessageCatalogue.h"
#include "core/MovingProcess.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/SettingsFile.h"
#include "services/listeners/ListenerMonitor.h"
#include "services/titles/TitleSender.h"
#include "ui/dialogs/DialogACMMP3.h"
#include "ui/dialogs/DialogController.h"
#include "ui/dialogs/DialogDataFlow.h"
#include "ui/dialogs/DialogException.h"
#include "ui/dialogs/DialogJam.h"
#include "ui/dialogs/DialogOffline.h"
#include "ui/dialogs/DialogReconnect.h"
#include "ui/dialogs/SaveFailureNotice.h"
#include "ui/pages/FormAdvance.h"
#include "ui/pages/FormEffect.h"
#include "ui/pages/FormGeneral.h"
#include "ui/pages/FormGraph.h"
#include "ui/pages/FormInternal.h"
#include "ui/pages/FormMonitor.h"
#include "ui/pages/FormPanel.h"
#include "ui/pages/FormSound.h"
#include "ui/pages/FormStream.h"
#include "ui/pages/FormTool.h"
#include "ui/pages/LiveMuteLink.h"
#include "ui/pages/PageForm.h"
#include "ui/pages/PageList.h"
#include "ui/widgets/LoadingForm.h"
#include "ui/widgets/MusicGauge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

namespace velmaru {
namespace {

bool askWithMessageBox(const QString& title, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString settingsPath() {
    return ProgramFolder::file(QStringLiteral("settings.ini"));
}

} // namespace

MainWindow::MainWindow(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), FAskYesNo(askWithMessageBox),
      FJamDialogRunner([](TDialogJam& dialog) { dialog.exec(); }) {
    FormCreate(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
}

MainWindow::~MainWindow() {
    // Title updates and the offline window look at the session first (the offline window also plays
    // through the runtime); the session feeds the runtime; the runtime stops its threads before the
    // pages go.
    FTitleSender.reset();
    DialogOffline.reset();
    FSession.reset();
    FRuntime.reset();
    MessageCatalogue::install(nullptr);
}

void MainWindow::FormCreate(const QString& programFolder) {
    // Program folder and its write test: settings are only ever saved into a writable folder.
    ProgramFolder::setPath(programFolder);
    ProgramFolder::runWriteTest();
    ServiceConfig::setCurrent(ServiceConfig::load(ProgramFolder::file(QStringLiteral("Services.ini"))));

    FMessages = std::make_unique<MessageCatalogue>();
    FMessages->load(ProgramFolder::file(QStringLiteral("Messages.ini")));
    MessageCatalogue::install(FMessages.get());

    buildControls();
    FServerList = loadServerList(ProgramFolder::file(QStringLiteral("Servers.ini")));
    // The sound machinery before the pages, whose controls steer it.
    FRuntime = std::make_unique<AudioRuntime>([this] { return FormInternal && FormInternal->isVisible(); });
    createPages();
    buildSession();

    DevReloadButtonClick();
    FSettings = SettingsFile(settingsPath()).load();
    applySettings();
    buildCompanions();
    if (!FSettings.etc.notVerCheck)
        checkVersion(false);

    DialogDataFlow = std::make_unique<TDialogDataFlow>(this);
    DialogException = std::make_unique<TDialogException>();
    QCoreApplication::instance()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A window shown, hidden, minimised or covered whole changes whether any meter can be seen.
    if (event->type() == QEvent::Expose)
        updateMetersSeen();
    // The Pause key mutes the live input from anywhere in the program.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        FormInternal->toggleLiveMute();
    // The sound board's hot keys work from anywhere in the program. A key-up is taken where it
    // reaches its window, which each one does exactly once.
    if (event->type() == QEvent::KeyRelease && watched->isWindowType() && FormSound &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        FormSound->keyReleased(key->key(), key->modifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::createPages() {
    MixerControls& controls = FRuntime->controls();
    // Owned here, in page-list order; the typed pointers are for wiring.
    const auto keep = [this](std::size_t index, auto page) {
        auto* typed = page.get();
        Pages[index] = std::move(page);
        connect(typed, &TPageForm::closedWhileFloating, this, &MainWindow::FormsCloseProc,
                Qt::QueuedConnection);
        return typed;
    };
    FormGeneral = keep(0, std::make_unique<TFormGeneral>(controls, FServerList));
    FormAdvance = keep(1, std::make_unique<TFormAdvance>(controls));
    FormStream = keep(2, std::make_unique<TFormStream>());
    FormInternal = keep(3, std::make_unique<TFormInternal>(controls));
    FormEffect = keep(4, std::make_unique<TFormEffect>(*FRuntime));
    FormSound = keep(5, std::make_unique<TFormSound>(FRuntime->soundPads()));
    FormGraph = keep(6, std::make_unique<TFormGraph>());
    FListenerMonitor = std::make_unique<TListenerMonitor>([this] {
        MonitorSessionView view;
        if (FSession) {
            view.onAir = FSession->onAir();
            view.offlineMode = FSession->offlineMode();
            view.fields = FSession->broadcastFields();
            view.startTime = FSession->broadcastStartTime();
        }
        return view;
    });
    FormMonitor = keep(7, std::make_unique<TFormMonitor>(*FListenerMonitor));
    FormTool = keep(8, std::make_unique<TFormTool>(*FRuntime));
    connect(FormTool, &TFormTool::saveNowRequested, this, &MainWindow::saveNow);
    connect(FormGeneral, &TFormGeneral::detectJamRequested, this, &MainWindow::ButtonDetectJamClick);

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

void MainWindow::applySettings() {
    std::apply([this](auto*... page) { (page->apply(FSettings), ...); }, settingsPages());
    // A device that is gone, or none stored, gives the default device.
    DevCombo->setCurrentIndex(std::max(0, DevCombo->findText(FSettings.etc.device)));
    if (FSettings.etc.font)
        ChangeFont(fontFromRecord(*FSettings.etc.font));
    restorePlacement();
}

void MainWindow::restorePlacement() {
    const WindowPlacement& placement = FSettings.placement;
    if (!placement.left && !placement.top)
        return;
    const QPoint topLeft(placement.left.value_or(x()), placement.top.value_or(y()));
    // Only a place where the window can be seen.
    if (QGuiApplication::screenAt(topLeft + QPoint(20, 20)))
        move(topLeft);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The second start-up step runs once, after the first show; restoring from the tray only shows.
    if (FShowedOnce)
        return;
    FShowedOnce = true;
    QTimer::singleShot(0, this, &MainWindow::FormShowed);
}

void MainWindow::FormShowed() {
    // Docking waits until the window has been painted once, so the user sees it at once.
    QTimer::singleShot(0, this, &MainWindow::dockPages);
    DevComboChange();
    raise();
    activateWindow();
    MeterProc();
}

void MainWindow::DevReloadButtonClick() {
    const QString chosen = DevCombo->currentText();
    const QStringList devices = FRuntime->rereadCaptureDevices();
    DevCombo->clear();
    // Row 0 stands for the sound server's default device; row R for device R - 1.
    DevCombo->addItem(QStringLiteral("Default Device"));
    DevCombo->addItems(devices);
    // The chosen device stays chosen (its capture goes on); one that is gone gives way to the
    // default device.
    const int row = DevCombo->findText(chosen);
    DevCombo->setCurrentIndex(std::max(row, 0));
    if (row < 0 && !chosen.isEmpty())
        DevComboChange();
}

void MainWindow::DevComboChange() {
    FRuntime->switchCapture(DevCombo->currentIndex());
}

void MainWindow::MeterProc() {
    TMeterThread::Hooks hooks;
    hooks.take = [this](TMeterThread::Cycle& cycle) {
        cycle.scopeVisible = FormGraph->isVisible();
        cycle.spectrumWanted = cycle.scopeVisible && FormGraph->spectrumWanted();
        cycle.full = FRuntime->takeMeterFrames(cycle.frames);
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
    FRuntime->startMeters(std::move(hooks));
    updateMetersSeen();
}

void MainWindow::updateMetersSeen() {
    if (!FRuntime || !FormGraph)
        return;
    const auto seen = [](const QWidget* window) {
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    FRuntime->setMetersResting(!seen(this) && !seen(DialogController.get()) && !seen(FormGraph->window()));
}

void MainWindow::showMeterCycle(const TMeterThread::Cycle& cycle) {
    if (cycle.scopeVisible)
        FormGraph->drawFrame(FScopeFrame);
    FRuntime->setToolPageShowing(FormTool->isVisible());
    if (FormTool->isVisible())
        FormTool->showLiveInPeak(FRuntime->liveInPeak());
    FLeftGauge->setProgress(levels::meterReading(cycle.peaks.left));
    FRightGauge->setProgress(levels::meterReading(cycle.peaks.right));
    if (DialogController->isVisible())
        DialogController->setLevels(FLeftGauge->Progress(), FRightGauge->Progress());
}

void MainWindow::dockPages() {
    TLoadingForm indicator;
    const QPoint centre = FPageStack->mapToGlobal(FPageStack->rect().center());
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

    FPageList->choose(1);
    FPageStack->setCurrentIndex(0);
    FDockingFinished = true;

    // The periodic work: the listen address every second.
    FListenAddressTimer = new QTimer(this);
    FListenAddressTimer->setObjectName(QStringLiteral("Timer6"));
    connect(FListenAddressTimer, &QTimer::timeout, this, &MainWindow::showListenAddress);
    FListenAddressTimer->start(1000);
    showListenAddress();
    FormAdvance->startTitleUpdates();
    FormMonitor->startTimers();
}

int MainWindow::shownPage() const {
    return FPageStack->currentIndex() + 1;
}

MixerControls& MainWindow::mixerControls() {
    return FRuntime->controls();
}

TSyncState& MainWindow::syncState() {
    return FRuntime->syncState();
}

int MainWindow::FormValues(int selector, int current) const {
    return controlPosition(FRuntime->controls(), selector).value_or(current);
}

void MainWindow::BitFloatClick() {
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

void MainWindow::FormsCloseProc(TPageForm* form) {
    if (form && form->homePanel())
        form->homePanel()->SetForm(form);
}

// "トンラ混雑状況": a new dialog for each opening, gone when it closes.
void MainWindow::ButtonDetectJamClick() {
    TDialogJam dialog(this);
    dialog.setFont(font());
    connect(&dialog, &TDialogJam::serverChosen, FormGeneral, &TFormGeneral::setServerAndPort);
    if (FNotice)
        dialog.setNotice(FNotice);
    FJamDialogRunner(dialog);
}

void MainWindow::ApplicationEvents1Exception(std::exception_ptr error) {
    showError(errorText(error), isSocketError(error));
    // Any error ends a running broadcast, once the handler that raised it has returned.
    if (FSession)
        QMetaObject::invokeMethod(FSession.get(), &BroadcastSession::stopAfterError, Qt::QueuedConnection);
}

void MainWindow::showError(const QString& text, bool socketError) {
    try {
        if (socketError)
            LabelStatus->setText(text);
        DialogException->showError(text);
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

bool MainWindow::FormCloseQuery() {
    const QString title = message(u"MSG_CONFIRM");
    if (!FAskYesNo(title, message(u"MSG_CONFIRM_EXIT"), QMessageBox::NoIcon))
        return false;
    // Leaving while on air ends the broadcast first; No keeps both running.
    if (FSession->onAir() && !FAskYesNo(title, message(u"MSG_CONFIRM_EXIT2"), QMessageBox::NoIcon))
        return false;
    FStreamEndSign = true;
    FSession->close();
    FRuntime->beginShutdown();
    return true;
}

void MainWindow::FormClose() {
    try {
        // Take every page out of its panel before the pages are freed.
        for (TFormPanel* panel : FormPanels)
            panel->SetForm(nullptr);
        for (auto& page : Pages)
            page->hide();

        saveSettings();
        // No periodic work may reach the objects freed below.
        for (QTimer* timer : {FQueueMeterTimer, FListenAddressTimer}) {
            if (timer)
                timer->stop();
        }
        FormAdvance->stopTitleUpdates();
        DialogReconnect->hide();
        DialogOffline.reset();
        FRuntime->shutdown();
        FTitleSender.reset();
        FSession.reset();

        MessageCatalogue::install(nullptr);
        FMessages.reset();
        for (auto& page : Pages)
            page.reset();
        DialogController.reset();
        DialogException->hide();

        if (QFile::exists(ProgramFolder::file(QStringLiteral("moving.tmp"))))
            runMovingProcess(ProgramFolder::path());
    } catch (...) {
        // Teardown never reports; a failing step skips the rest.
    }
}

// "今すぐ設定保存" of the tool page: every file the window keeps, at once.
void MainWindow::saveNow() {
    if (!ProgramFolder::writable()) {
        QMessageBox::critical(this, message(u"MSG_ERROR"), message(u"MSG_CANT_SAVE"));
        return;
    }
    const bool settingsSaved = saveSettings();
    const bool presetsSaved = FormGeneral->savePresets();
    const bool equalizerSaved = FormEffect->savePresets();
    // A failure was told already; the completion is said only when everything was written.
    if (settingsSaved && presetsSaved && equalizerSaved)
        answerPrompt({SessionPrompt::Kind::Notice, {}, message(u"MSG_SAVE_COMPLETE")});
}

// Written at exit and by the save-now button: what the pages show now, over the copy loaded at
// start-up.
bool MainWindow::saveSettings() {
    Settings settings = FSettings;
    std::apply([&settings](const auto*... page) { (page->collect(settings), ...); }, settingsPages());
    settings.etc.device = DevCombo->currentText();
    const QRect frame = frameGeometry();
    settings.placement = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1, isMaximized()};
    const SaveResult result = SettingsFile(settingsPath()).save(settings);
    reportFailedSave(this, settingsPath(), result);
    return result.saved;
}

} // namespace velmaru
