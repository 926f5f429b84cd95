#include "ui/MainWindow.h"

#include "app/Application.h"
#include "audio/AudioRuntime.h"
#include "audio/meters/SourceLevels.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Levels.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "core/SecondTicks.h"
#include "services/listeners/ListenerMonitor.h"
#include "services/titles/TitleFollower.h"
#include "services/voicechat/VoiceChatReceiver.h"
#include "ui/board/DialogInstantBBS.h"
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
#include "ui/wizard/DialogWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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

} // namespace

MainWindow::MainWindow(Application& app, QWidget* parent)
    : QMainWindow(parent), FApp(app), FAskYesNo(askWithMessageBox),
      FJamDialogRunner([](TDialogJam& dialog) { dialog.exec(); }) {
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::FormCreate() {
    buildControls();
    createPages();
    bindSession();
    createWizard();
    DevReloadButtonClick();
    applySettings();
    bindCompanions();
    FApp.startServices();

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
    AudioRuntime& runtime = FApp.runtime();
    MixerControls& controls = runtime.controls();
    // Source levels are worked out only while the internal page is on screen.
    FApp.setInternalPageShowing([this] { return FormInternal && FormInternal->isVisible(); });
    // Owned here, in page-list order; the typed pointers are for wiring.
    const auto keep = [this](std::size_t index, auto page) {
        auto* typed = page.get();
        Pages[index] = std::move(page);
        connect(typed, &TPageForm::closedWhileFloating, this, &MainWindow::FormsCloseProc,
                Qt::QueuedConnection);
        return typed;
    };
    FormGeneral = keep(0, std::make_unique<TFormGeneral>(controls, FApp.serverList()));
    FormAdvance = keep(1, std::make_unique<TFormAdvance>(controls, FApp.titles()));
    FormStream = keep(2, std::make_unique<TFormStream>());
    FormInternal = keep(3, std::make_unique<TFormInternal>(controls, FApp.player()));
    FormInternal->setLinks({[this](bool on) { return FApp.setVoiceChatOn(on); },
                            [this](bool on) { return FApp.setJukeboxOn(on); }, runtime.virtualMix()});
    FormEffect = keep(4, std::make_unique<TFormEffect>(runtime));
    FormSound = keep(5, std::make_unique<TFormSound>(runtime.soundPads()));
    FormGraph = keep(6, std::make_unique<TFormGraph>());
    FormMonitor = keep(7, std::make_unique<TFormMonitor>(FApp.listenerMonitor()));
    FormTool = keep(8, std::make_unique<TFormTool>(runtime));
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
    const Settings& settings = FApp.settings();
    std::apply([&settings](auto*... page) { (page->apply(settings), ...); }, settingsPages());
    // A device that is gone, or none stored, gives the default device.
    DevCombo->setCurrentIndex(std::max(0, DevCombo->findText(settings.etc.device)));
    if (settings.etc.font)
        ChangeFont(fontFromRecord(*settings.etc.font));
    restorePlacement();
}

void MainWindow::restorePlacement() {
    const WindowPlacement& placement = FApp.settings().placement;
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
    // The relay listener takes sound from other programs only between the first show and the second
    // start-up step.
    FApp.relayListener().start();
    QTimer::singleShot(0, this, &MainWindow::FormShowed);
}

void MainWindow::FormShowed() {
    FApp.relayListener().stop();
    // Docking waits until the window has been painted once, so the user sees it at once.
    QTimer::singleShot(0, this, &MainWindow::dockPages);
    DevComboChange();
    raise();
    activateWindow();
    MeterProc();
}

void MainWindow::DevReloadButtonClick() {
    const QString chosen = DevCombo->currentText();
    const QStringList devices = FApp.runtime().rereadCaptureDevices();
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
    FApp.runtime().switchCapture(DevCombo->currentIndex());
}

void MainWindow::MeterProc() {
    MeterView view;
    view.wanted = [this] { return MeterView::Wanted{FormGraph->isVisible(), FormGraph->spectrumWanted()}; };
    view.show = [this](const TMeterThread::Cycle& cycle, const ScopeFrame* scope) {
        showMeterCycle(cycle, scope);
    };
    FApp.runtime().startMeters(std::move(view));
    updateMetersSeen();
}

void MainWindow::updateMetersSeen() {
    if (!FormGraph)
        return;
    const auto seen = [](const QWidget* window) {
        return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    FApp.runtime().setMetersResting(!seen(this) && !seen(DialogController.get()) &&
                                    !seen(FormGraph->window()));
}

void MainWindow::showMeterCycle(const TMeterThread::Cycle& cycle, const ScopeFrame* scope) {
    if (scope)
        FormGraph->drawFrame(*scope);
    AudioRuntime& runtime = FApp.runtime();
    const bool toolShowing = FormTool->isVisible();
    runtime.setToolPageShowing(toolShowing);
    if (toolShowing)
        FormTool->showLiveInPeak(runtime.liveInPeak());
    const bool internalShowing = FormInternal->isVisible();
    runtime.setSourceLevelsShowing(internalShowing);
    if (internalShowing)
        FormInternal->showSourceLevels(sourceReadings(runtime.syncState(), runtime.controls()));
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
    tickOnWholeSeconds(*FListenAddressTimer);
    FListenAddressTimer->start();
    showListenAddress();
    FApp.titles().start();
    FormMonitor->startTimers();
    FormInternal->startClock();
}

int MainWindow::shownPage() const {
    return FPageStack->currentIndex() + 1;
}

MixerControls& MainWindow::mixerControls() {
    return FApp.runtime().controls();
}

TSyncState& MainWindow::syncState() {
    return FApp.runtime().syncState();
}

int MainWindow::FormValues(int selector, int current) const {
    return controlPosition(FApp.runtime().controls(), selector).value_or(current);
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

void MainWindow::handleException(std::exception_ptr error) {
    showError(errorText(error), isSocketError(error));
    // Any error ends a running broadcast, once the handler that raised it has returned.
    QMetaObject::invokeMethod(&FApp.session(), &BroadcastSession::stopAfterError, Qt::QueuedConnection);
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
    if (FApp.session().onAir() && !FAskYesNo(title, message(u"MSG_CONFIRM_EXIT2"), QMessageBox::NoIcon))
        return false;
    FStreamEndSign = true;
    FApp.beginShutdown();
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
        BBSClose();
        // No periodic work of the window may reach what the application stops below.
        for (QTimer* timer : {FQueueMeterTimer, FListenAddressTimer}) {
            if (timer)
                timer->stop();
        }
        FormInternal->stopClock();
        DialogReconnect->hide();
        FApp.shutdown();

        for (auto& page : Pages)
            page.reset();
        DialogController.reset();
        DialogException->hide();
        FApp.finishSettingsMigration();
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
    Settings settings = FApp.settings();
    std::apply([&settings](const auto*... page) { (page->collect(settings), ...); }, settingsPages());
    settings.etc.device = DevCombo->currentText();
    const QRect frame = frameGeometry();
    settings.placement = {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1, isMaximized()};
    const SaveResult result = FApp.saveSettings(settings);
    reportFailedSave(this, ProgramFolder::file(QStringLiteral("settings.ini")), result);
    return result.saved;
}

} // namespace velmaru
