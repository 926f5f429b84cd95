// The broadcast as the main window shows it: the session gets the pages' values and the window's
// answers to its questions; the window shows the session's state, figures, errors and countdown.
#include "ui/MainWindow.h"

#include "app/Application.h"
#include "audio/AudioRuntime.h"
#include "core/SecondTicks.h"
#include "net/MountPoint.h"
#include "services/titles/TitleSender.h"
#include "ui/dialogs/DialogACMMP3.h"
#include "ui/dialogs/DialogController.h"
#include "ui/dialogs/DialogOffline.h"
#include "ui/dialogs/DialogReconnect.h"
#include "ui/pages/FormAdvance.h"
#include "ui/pages/FormGeneral.h"
#include "ui/pages/FormMonitor.h"
#include "ui/pages/FormStream.h"
#include "ui/widgets/Artwork.h"
#include "ui/widgets/ProgressValue.h"
#include "ui/wizard/DialogWizard.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace velmaru {

void MainWindow::bindSession() {
    BroadcastSession* session = &FApp.session();
    FApp.setInputs([this] { return broadcastInputs(); });
    session->setSchedule([this] { return FormAdvance->schedule(); });
    session->setPrompt([this](const SessionPrompt& prompt) { return answerPrompt(prompt); });

    const TEncodeSet encoders = session->availableEncoders();
    if (encoders.contains(TCurrentMode::cmACM)) {
        FormStream->setAcmProfiles(session->acmProfileNames(), session->acmDefaultProfile());
        DialogACMMP3 = std::make_unique<TDialogACMMP3>(this);
        connect(FormStream, &TFormStream::acmChangeRequested, DialogACMMP3.get(), &QDialog::exec);
    }
    FormStream->applyEncoderAvailability(encoders);

    connect(session, &BroadcastSession::stateChanged, this, &MainWindow::showSessionState);
    connect(session, &BroadcastSession::statusChanged, this, &MainWindow::showStatus);
    connect(session, &BroadcastSession::mountChanged, FormGeneral, &TFormGeneral::setMount);
    connect(session, &BroadcastSession::failed, this, &MainWindow::showError);

    DialogReconnect = std::make_unique<TDialogReconnect>();
    connect(session, &BroadcastSession::reconnectCountdownStarted, DialogReconnect.get(),
            &TDialogReconnect::showCountdown);
    connect(session, &BroadcastSession::reconnectCountdownTicked, DialogReconnect.get(),
            &TDialogReconnect::showSecondsLeft);
    connect(session, &BroadcastSession::reconnectCountdownEnded, DialogReconnect.get(),
            &TDialogReconnect::endCountdown);
    connect(DialogReconnect.get(), &TDialogReconnect::cancelled, session, &BroadcastSession::cancelReconnect);

    // The offline mode's window lives as long as the offline broadcast.
    connect(&FApp, &Application::offlineModeStarted, this, [this] {
        DialogOffline = std::make_unique<TDialogOffline>(*FApp.offlineMode());
        DialogOffline->show();
    });
    connect(&FApp, &Application::offlineModeEnding, this, [this] { DialogOffline.reset(); });
    connect(BitStart, &QPushButton::clicked, session, &BroadcastSession::start);
    connect(BitFinal, &QPushButton::clicked, session, &BroadcastSession::stop);
    connect(TrayStart, &QAction::triggered, session, &BroadcastSession::start);
    connect(TrayFinal, &QAction::triggered, session, &BroadcastSession::stop);
    connect(SpeedRelief, &QPushButton::toggled, session, &BroadcastSession::setRelief);
    connect(FormAdvance, &TFormAdvance::sendMetaRequested, &FApp.titleSender(), &TitleSender::SendMeta);

    // The meter queue's length on the stream page.
    FQueueMeterTimer = new QTimer(this);
    FQueueMeterTimer->setObjectName(QStringLiteral("Timer2"));
    connect(FQueueMeterTimer, &QTimer::timeout, this,
            [this] { FormStream->setMeterQueueLength(FApp.runtime().meterQueueLength()); });
    tickOnWholeSeconds(*FQueueMeterTimer);
    FQueueMeterTimer->start();
}

BroadcastInputs MainWindow::broadcastInputs() const {
    return {FormGeneral->sessionFields(), FormStream->streamChoice(), FormStream->recording(),
            FormAdvance->reconnectPolicy(), FormGeneral->offlineMode()};
}

bool MainWindow::answerPrompt(const SessionPrompt& prompt) {
    switch (prompt.kind) {
    case SessionPrompt::Kind::Question:
        return FAskYesNo(prompt.title, prompt.text,
                         prompt.icon == SessionPrompt::Icon::Information ? QMessageBox::Information
                         : prompt.icon == SessionPrompt::Icon::Warning   ? QMessageBox::Warning
                                                                         : QMessageBox::NoIcon);
    case SessionPrompt::Kind::Notice:
        if (FNotice) {
            FNotice(prompt.text);
        } else {
            // A plain notice, without an icon.
            QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), prompt.text,
                            QMessageBox::Ok, this);
            box.exec();
        }
        return false;
    case SessionPrompt::Kind::Critical:
        QMessageBox::critical(this, prompt.title, prompt.text);
        return false;
    }
    return false;
}

void MainWindow::showSessionState(BroadcastSession::State state) {
    using State = BroadcastSession::State;
    switch (state) {
    case State::Connecting:
        // The settings are fixed once a broadcast starts.
        DialogWizard->hide();
        BitStart->setEnabled(false);
        BitFinal->setEnabled(true);
        FTrayIcon->setIcon(artwork::trayOnAir());
        break;
    case State::OnAir:
        FormMonitor->broadcastStarted();
        DialogController->setOnAir(true);
        EnableControls(false);
        break;
    case State::Stopping:
        break;
    case State::Idle:
    case State::WaitingToReconnect:
        BitStart->setEnabled(true);
        BitFinal->setEnabled(false);
        FTrayIcon->setIcon(artwork::trayIdle());
        EnableControls(true);
        DialogController->setOnAir(false);
        break;
    }
}

void MainWindow::showStatus(const StatusFigures& status) {
    LabelSpeed->setText(status.speedText);
    LabelStatus->setText(status.totalText);
    showProgressValue(*FActivityBar, status.activity);
    showProgressValue(*FThroughputBar, std::min(status.throughput, FThroughputBar->maximum()));
}

void MainWindow::EnableControls(bool enable) {
    FormGeneral->setOnAir(!enable);
    FormStream->setOnAir(!enable);
    TrayStart->setEnabled(enable);
    TrayFinal->setEnabled(!enable);
}

void MainWindow::showListenAddress() {
    const SessionFields fields = FormGeneral->sessionFields();
    // Asked every second; a line edit lays its text out anew even when it is the same.
    const QString address = listenAddress(fields.DType, fields.DServer, fields.DPort, fields.DMount);
    if (EditCast->text() != address)
        EditCast->setText(address);
}

} // namespace velmaru
