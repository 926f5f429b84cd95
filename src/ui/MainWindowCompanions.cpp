// The main window's small companions: the version check, the tweet button, the note to the author
// and the listeners' board.
#include "ui/MainWindow.h"

#include "app/Application.h"
#include "audio/AudioRuntime.h"
#include "board/InstantBoard.h"
#include "core/MessageCatalogue.h"
#include "services/listeners/ListenerMonitor.h"
#include "services/maker/TweetComposer.h"
#include "services/maker/VersionChecker.h"
#include "ui/board/DialogInstantBBS.h"
#include "ui/dialogs/DialogSendMsg.h"
#include "ui/pages/FormAdvance.h"
#include "ui/pages/FormGeneral.h"

#include <QDesktopServices>
#include <QLineEdit>

namespace velmaru {

void MainWindow::bindCompanions() {
    FOpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    FAskButtons = [this](const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::Information, title, text, buttons, this);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    VersionChecker* checker = &FApp.versionChecker();
    connect(checker, &VersionChecker::newVersionFound, this, &MainWindow::showNewVersion);
    connect(checker, &VersionChecker::upToDate, this,
            [this] { FAskButtons(message(u"MSG_NOTIFY"), message(u"MSG_NOTNEW"), QMessageBox::Ok); });
    connect(FormGeneral, &TFormGeneral::tweetRequested, this, &MainWindow::TwitterBtnClick);
    connect(FormAdvance, &TFormAdvance::boardRequested, this, &MainWindow::BBSOpen);
}

void MainWindow::BBSOpen() {
    if (!DialogInstantBBS) {
        DialogInstantBBS = std::make_unique<TDialogInstantBBS>(
            FApp.openBoard(), [this](const QString& path) { FApp.runtime().soundPads().playNotice(path); },
            this);
        // Queued: the window that asks is freed by the request.
        connect(DialogInstantBBS.get(), &TDialogInstantBBS::closeRequested, this, &MainWindow::BBSClose,
                Qt::QueuedConnection);
    }
    DialogInstantBBS->show();
    DialogInstantBBS->raise();
}

void MainWindow::BBSClose() {
    // The window first, as it shows the board; then the board itself.
    DialogInstantBBS.reset();
    FApp.closeBoard();
}

void MainWindow::checkVersion(bool reportUpToDate) {
    FApp.versionChecker().start(reportUpToDate);
}

void MainWindow::showNewVersion(const NewVersion& newer) {
    switch (FAskButtons(message(u"MSG_NOTIFY"), newVersionNotice(newer),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        FOpenUrl(QUrl(downloadPageUrl()));
        break;
    case QMessageBox::No: // ask again at the next start
        FApp.settings().etc.notVerCheck = false;
        break;
    case QMessageBox::Cancel: // no more checks at start-up (saved at exit)
        FApp.settings().etc.notVerCheck = true;
        break;
    default:
        break;
    }
}

void MainWindow::TwitterBtnClick() {
    const SessionFields fields = FormGeneral->sessionFields();
    TweetValues values;
    values.title = fields.DTitle;
    values.genre = fields.DGenre;
    values.explain = fields.DExplain;
    values.relatedUrl = fields.DURL;
    values.listenAddress = EditCast->text();
    values.djView = FormGeneral->djView();
    values.directoryPage = FApp.listenerMonitor().directoryPageAddress();
    const QString tweetTemplate =
        message(FApp.session().onAir() ? u"MSG_TWEETTEMPLATE_NOW" : u"MSG_TWEETTEMPLATE_YET");
    FOpenUrl(tweetIntentUrl(buildTweetBody(tweetTemplate, values)));
}

void MainWindow::showAuthorMessage() {
    TDialogSendMsg dialog(this);
    dialog.exec();
}

} // namespace velmaru
