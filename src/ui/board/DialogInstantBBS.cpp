#include "ui/board/DialogInstantBBS.h"

#include "board/InstantBoard.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "ui/board/OwnerViewLoader.h"
#include "ui/dialogs/DialogWait.h"
#include "ui/widgets/MixingChannel.h"
#include "ui/widgets/Placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace velmaru {
namespace {

QCheckBox* makeCheck(QWidget* parent, const QString& objectName, const QString& caption, QRect geometry) {
    return placeControl(new QCheckBox(caption, parent), objectName, geometry);
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption, QRect geometry) {
    return placeControl(new QPushButton(caption, parent), objectName, geometry);
}

// A box's caption above it, which also names the box for assistive technology.
template <typename Box>
Box* makeLabelled(QWidget* parent, Box* box, const QString& objectName, const QString& caption,
                  QRect geometry) {
    QLabel* label = makeLabel(parent, caption, geometry.translated(0, -18).adjusted(0, 0, 0, -4));
    label->setBuddy(box);
    box->setAccessibleName(caption);
    return placeControl(box, objectName, geometry);
}

QString logFolder() {
    return ProgramFolder::file(QStringLiteral("bbs"));
}

} // namespace

TDialogInstantBBS::TDialogInstantBBS(board::InstantBoard& instant, PlaySound playSound, QWidget* parent)
    : QDialog(parent), FInstant(instant), FPlaySound(std::move(playSound)) {
    setObjectName(QStringLiteral("DialogInstantBBS"));
    setWindowTitle(QStringLiteral("インスタント掲示板"));
    if (parent)
        setFont(parent->font());
    resize(900, 620);

    FAsk = [this](QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, title, text, buttons, this);
        const int answer = box.exec();
        return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
    };

    QString pluginError;
    if (OwnerViewFactory* factory = ownerViewFactory(&pluginError)) {
        FOwnerView =
            factory->create(this, OwnerActions{[this](int number) { deletePost(number); },
                                               [this](const QByteArray& formBody) { writePost(formBody); }});
        FOwnerView->widget()->setGeometry(8, 8, 600, 604);
    } else {
        // The board still serves listeners; only the DJ's own view is missing.
        auto* missing =
            placeControl(new QLabel(pluginError, this), QStringLiteral("WebBrowser1"), QRect(8, 8, 600, 604));
        missing->setWordWrap(true);
    }
    buildControlPanel();
    loadSettings();
    if (!FInstant.listening())
        EditURL->setPlaceholderText(FInstant.listenError());

    connect(&FInstant, &board::InstantBoard::newPost, this, &TDialogInstantBBS::newPost);
    connect(&FInstant, &board::InstantBoard::addressFound, this, &TDialogInstantBBS::addressFound);
    connect(&FInstant, &board::InstantBoard::routerServiceMissing, this,
            &TDialogInstantBBS::routerServiceMissing);
    connect(&FInstant, &board::InstantBoard::reachabilityChecked, this, [this](bool reachable) {
        if (reachable)
            FAsk(QMessageBox::Information, message(u"MSG_NOTIFY"), message(u"MSG_BBS_OPEN_OK"),
                 QMessageBox::Ok);
        else
            FAsk(QMessageBox::Critical, message(u"MSG_ERROR"), message(u"MSG_BBS_OPEN_ERROR"),
                 QMessageBox::Ok);
    });
    connect(&FInstant, &board::InstantBoard::routerAddressRead, this, [this](const QString& address) {
        FAsk(QMessageBox::NoIcon, windowTitle(), address, QMessageBox::Ok);
    });
}

TDialogInstantBBS::~TDialogInstantBBS() {
    keepSettings();
}

void TDialogInstantBBS::buildControlPanel() {
    GroupControl = placeControl(new QGroupBox(QStringLiteral("コントロールパネル"), this),
                                QStringLiteral("GroupControl"), QRect(616, 8, 276, 604));
    GroupControl->setAccessibleName(GroupControl->title());
    QWidget* panel = GroupControl;
    EditURL = makeLabelled(panel, new QLineEdit(panel), QStringLiteral("EditURL"),
                           QStringLiteral("掲示板URL"), QRect(8, 40, 260, 22));
    EditURL->setReadOnly(true);
    EditTitle = makeLabelled(panel, new QLineEdit(panel), QStringLiteral("EditTitle"),
                             QStringLiteral("掲示板タイトル"), QRect(8, 86, 190, 22));
    EditTitle->setEnabled(false);
    ToggleButton1 =
        makeButton(panel, QStringLiteral("ToggleButton1"), QStringLiteral("編集"), QRect(202, 86, 66, 22));
    ToggleButton1->setCheckable(true);
    ComboDesign = makeLabelled(panel, new QComboBox(panel), QStringLiteral("ComboDesign"),
                               QStringLiteral("デザイン"), QRect(8, 132, 260, 22));
    for (const QString& design : FInstant.designs())
        ComboDesign->addItem(QFileInfo(design).fileName());
    EditNoName = makeLabelled(panel, new QLineEdit(panel), QStringLiteral("EditNoName"),
                              QStringLiteral("名無しハンドル"), QRect(8, 178, 260, 22));
    CheckReqName =
        makeCheck(panel, QStringLiteral("CheckReqName"), QStringLiteral("名前必須"), QRect(8, 206, 124, 20));
    CheckReqMail = makeCheck(panel, QStringLiteral("CheckReqMail"), QStringLiteral("E-MAIL必須"),
                             QRect(136, 206, 124, 20));
    CheckReqMsg =
        makeCheck(panel, QStringLiteral("CheckReqMsg"), QStringLiteral("本文必須"), QRect(8, 228, 124, 20));
    CheckViewID =
        makeCheck(panel, QStringLiteral("CheckViewID"), QStringLiteral("ID表示"), QRect(136, 228, 124, 20));
    CheckNotifySound = makeCheck(panel, QStringLiteral("CheckNotifySound"), QStringLiteral("新着音"),
                                 QRect(8, 250, 260, 20));
    EditNotifySound =
        placeControl(new QLineEdit(panel), QStringLiteral("EditNotifySound"), QRect(8, 272, 226, 22));
    EditNotifySound->setAccessibleName(CheckNotifySound->text());
    ButtonOpenSound =
        makeButton(panel, QStringLiteral("ButtonOpenSound"), QStringLiteral("..."), QRect(238, 272, 30, 22));
    ButtonOpenSound->setAccessibleName(QStringLiteral("新着音..."));
    BitSaveLog =
        makeButton(panel, QStringLiteral("BitSaveLog"), QStringLiteral("ログの保存"), QRect(8, 306, 126, 28));
    SpeedAutoSave = makeButton(panel, QStringLiteral("SpeedAutoSave"), QStringLiteral("ログの自動保存"),
                               QRect(142, 306, 126, 28));
    SpeedAutoSave->setCheckable(true);
    SpeedAutoSave->setChecked(true);
    BitLoadLog = makeButton(panel, QStringLiteral("BitLoadLog"), QStringLiteral("ログの呼び出し"),
                            QRect(8, 340, 126, 28));
    BitAddressCheck = makeButton(panel, QStringLiteral("BitBtn1"), QStringLiteral("アドレスチェック"),
                                 QRect(142, 340, 126, 28));
    BitReload =
        makeButton(panel, QStringLiteral("BitReload"), QStringLiteral("リロード"), QRect(8, 374, 126, 28));
    BitReset =
        makeButton(panel, QStringLiteral("BitReset"), QStringLiteral("初期化"), QRect(142, 374, 126, 28));
    BitClose =
        makeButton(panel, QStringLiteral("BitClose"), QStringLiteral("BBSクローズ"), QRect(8, 420, 260, 30));
    RouterAddressButton =
        makeButton(panel, QStringLiteral("Button1"), QStringLiteral("Button1"), QRect(8, 568, 80, 24));

    connect(ToggleButton1, &QPushButton::toggled, this, &TDialogInstantBBS::ToggleButton1Toggled);
    connect(ComboDesign, &QComboBox::currentIndexChanged, this, &TDialogInstantBBS::ComboDesignChange);
    connect(EditNoName, &QLineEdit::textChanged, this, &TDialogInstantBBS::applyRules);
    for (QCheckBox* check : {CheckReqName, CheckReqMail, CheckReqMsg, CheckViewID})
        connect(check, &QCheckBox::toggled, this, &TDialogInstantBBS::applyRules);
    connect(SpeedAutoSave, &QPushButton::toggled, this,
            [this](bool down) { FInstant.board().setAutoSave(down); });
    connect(ButtonOpenSound, &QPushButton::clicked, this, &TDialogInstantBBS::ButtonOpenSoundClick);
    connect(BitSaveLog, &QPushButton::clicked, this, &TDialogInstantBBS::BitSaveLogClick);
    connect(BitLoadLog, &QPushButton::clicked, this, &TDialogInstantBBS::BitLoadLogClick);
    connect(BitAddressCheck, &QPushButton::clicked, this,
            [this] { FInstant.checkReachable(EditURL->text()); });
    connect(BitReload, &QPushButton::clicked, this, &TDialogInstantBBS::BitReloadClick);
    connect(BitReset, &QPushButton::clicked, this, &TDialogInstantBBS::BitResetClick);
    connect(BitClose, &QPushButton::clicked, this, &TDialogInstantBBS::closeRequested);
    connect(RouterAddressButton, &QPushButton::clicked, this, [this] { FInstant.readRouterAddress(); });
}

void TDialogInstantBBS::loadSettings() {
    const board::BoardSettings& settings = FInstant.settings();
    EditTitle->setText(settings.Title);
    EditNoName->setText(settings.NoNameHandle);
    CheckReqName->setChecked(settings.RequireName);
    CheckReqMail->setChecked(settings.RequireMail);
    CheckReqMsg->setChecked(settings.RequireMsg);
    CheckViewID->setChecked(settings.ViewID);
    CheckNotifySound->setChecked(settings.UseNotifySound);
    EditNotifySound->setText(settings.NotifySound);
    {
        const QSignalBlocker quiet(ComboDesign);
        ComboDesign->setCurrentIndex(FInstant.selectedDesign());
    }
    FInstant.board().setAutoSave(SpeedAutoSave->isChecked());
    applyRules();
}

void TDialogInstantBBS::keepSettings() {
    board::BoardSettings& settings = FInstant.settings();
    settings.Title = EditTitle->text();
    settings.Design = ComboDesign->currentText();
    settings.NoNameHandle = EditNoName->text();
    settings.RequireName = CheckReqName->isChecked();
    settings.RequireMail = CheckReqMail->isChecked();
    settings.RequireMsg = CheckReqMsg->isChecked();
    settings.ViewID = CheckViewID->isChecked();
    settings.UseNotifySound = CheckNotifySound->isChecked();
    settings.NotifySound = EditNotifySound->text();
}

void TDialogInstantBBS::applyRules() {
    board::PostRules rules;
    rules.noNameHandle = EditNoName->text();
    rules.requireName = CheckReqName->isChecked();
    rules.requireMail = CheckReqMail->isChecked();
    rules.requireMessage = CheckReqMsg->isChecked();
    rules.showId = CheckViewID->isChecked();
    FInstant.board().setRules(rules);
}

void TDialogInstantBBS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FCreateFlag) {
        FCreateFlag = false;
        // Nothing is operated before the address search has ended; the search itself starts once the
        // window is on screen.
        setEnabled(false);
        QTimer::singleShot(0, this, &TDialogInstantBBS::findAddress);
    }
}

void TDialogInstantBBS::findAddress() {
    FWait = std::make_unique<TDialogWait>(this);
    FWait->show();
    if (FOwnerView)
        FOwnerView->clear();
    FInstant.findAddress();
}

void TDialogInstantBBS::addressFound(const QString& url) {
    EditURL->setText(url);
    endWaiting();
}

void TDialogInstantBBS::routerServiceMissing() {
    endWaiting();
    FAsk(QMessageBox::NoIcon, windowTitle(), message(u"MSG_INVALID_ROUTER_SERVICE"), QMessageBox::Ok);
    Q_EMIT closeRequested();
}

void TDialogInstantBBS::endWaiting() {
    FWait.reset();
    setEnabled(true);
}

void TDialogInstantBBS::rebuildOwnerView() {
    if (!FOwnerView)
        return;
    const board::BoardSettings& settings = FInstant.settings();
    board::Board& board = FInstant.board();
    const board::Board::OwnerPage page = board.ownerPage(settings.MasterName, settings.MasterMail);
    FOwnerView->showPage(page.html, QUrl::fromLocalFile(board.designBase()));
    FOwnerView->appendPosts(page.posts);
}

void TDialogInstantBBS::newPost(const QString& line) {
    if (FOwnerView)
        FOwnerView->appendPosts({FInstant.board().ownerPostBlock(line)});
    if (CheckNotifySound->isChecked() && FPlaySound) {
        const QString name = EditNotifySound->text();
        // A bare name is a sound of the program folder, as "notify.wav" is.
        FPlaySound(QFileInfo(name).isAbsolute() ? name : ProgramFolder::file(name));
    }
}

void TDialogInstantBBS::deletePost(int number) {
    FInstant.board().deletePost(number);
    rebuildOwnerView();
}

void TDialogInstantBBS::writePost(const QByteArray& formBody) {
    board::Board& board = FInstant.board();
    switch (board.checkOwnerPost(formBody)) {
    case board::OwnerPostCheck::TooLong:
        if (!FAsk(QMessageBox::Warning, message(u"MSG_ERROR"), message(u"MSG_INVALID_BBS_OWNER_WRITE_OVER"),
                  QMessageBox::Yes | QMessageBox::No))
            return;
        break;
    case board::OwnerPostCheck::Refused:
        if (!FAsk(QMessageBox::Warning, message(u"MSG_ERROR"), message(u"MSG_INVALID_BBS_OWNER_WRITE"),
                  QMessageBox::Yes | QMessageBox::No))
            return;
        break;
    case board::OwnerPostCheck::Fine:
        break;
    }
    const board::Board::OwnerIdentity identity = board.ownerPost(formBody, QDateTime::currentDateTime());
    FInstant.settings().MasterName = identity.name;
    FInstant.settings().MasterMail = identity.mail;
    rebuildOwnerView();
}

void TDialogInstantBBS::ToggleButton1Toggled(bool down) {
    ToggleButton1->setText(down ? QStringLiteral("編集終了") : QStringLiteral("編集"));
    EditTitle->setEnabled(down);
    if (!down) {
        FInstant.board().setTitle(EditTitle->text());
        rebuildOwnerView();
    }
}

void TDialogInstantBBS::ComboDesignChange(int index) {
    FInstant.selectDesign(index);
    rebuildOwnerView();
}

void TDialogInstantBBS::BitSaveLogClick() {
    QDir().mkpath(logFolder());
    QFileDialog dialog(this, QString(), logFolder(), QStringLiteral("Log Files (*.log)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!FInstant.board().saveLog(dialog.selectedFiles().constFirst()))
        FAsk(QMessageBox::Critical, message(u"MSG_ERROR"), dialog.selectedFiles().constFirst(),
             QMessageBox::Ok);
}

void TDialogInstantBBS::BitLoadLogClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), logFolder(), QStringLiteral("Log Files (*.log)"));
    if (path.isEmpty())
        return;
    if (!FInstant.board().loadLog(path)) {
        FAsk(QMessageBox::Critical, message(u"MSG_ERROR"), path, QMessageBox::Ok);
        return;
    }
    rebuildOwnerView();
    EditTitle->setText(FInstant.board().title());
}

void TDialogInstantBBS::BitReloadClick() {
    if (FInstant.board().isEmpty()) {
        FAsk(QMessageBox::NoIcon, windowTitle(), message(u"MSG_BBS_NEED_INIT"), QMessageBox::Ok);
        return;
    }
    rebuildOwnerView();
}

void TDialogInstantBBS::BitResetClick() {
    FInstant.board().reset(EditTitle->text());
    rebuildOwnerView();
}

void TDialogInstantBBS::ButtonOpenSoundClick() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Musics (*.wav *.mp3 *.wma)"));
    if (!path.isEmpty())
        EditNotifySound->setText(path);
}

} // namespace velmaru
