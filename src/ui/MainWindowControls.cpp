#include "ui/MainWindow.h"

#include "app/Application.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "ui/dialogs/DialogController.h"
#include "ui/dialogs/DialogDataFlow.h"
#include "ui/dialogs/DialogMoving.h"
#include "ui/dialogs/DialogSplash.h"
#include "ui/dialogs/FormAboutEncoder.h"
#include "ui/pages/FormGeneral.h"
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"
#include "ui/pages/PageList.h"
#include "ui/widgets/Artwork.h"
#include "ui/widgets/FlatProgressBar.h"
#include "ui/widgets/MusicGauge.h"
#include "ui/widgets/Placement.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QUrl>

namespace velmaru {
namespace {

QLabel* labelPanel(QWidget* parent, const char* objectName, const QString& text, QRect geometry) {
    auto* label = placeControl(new QLabel(text, parent), objectName, geometry);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFont buttonFont(QFont font) {
    font.setPointSize(11);
    font.setBold(true);
    return font;
}

} // namespace

void MainWindow::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ベルマル"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(875, 463);
    setCentralWidget(client);

    // Left column: level meter, on-air indicators, start and stop.
    labelPanel(client, "PanelMeter", QStringLiteral("音量メーター"), QRect(18, 16, 128, 17));
    for (auto [gauge, name, x] :
         {std::tuple{&FLeftGauge, "MusicGauge1", 17}, std::tuple{&FRightGauge, "MusicGauge2", 112}}) {
        *gauge = placeControl(new TMusicGauge(client), name, QRect(x, 39, 33, 217));
        styleLevelGauge(**gauge, -400, 92, 74, Qt::yellow, QColor(0x00, 0xFF, 0x00),
                        QColor(0x00, 0x80, 0xFF));
    }
    static const struct {
        const char* label;
        const char* bevel;
        const char* text;
        int y;
    } scale[] = {{"Label1", "Bevel1", "+0dB", 34},
                 {"Label2", "Bevel2", "-3dB", 50},
                 {"Label3", "Bevel3", "-10dB", 90},
                 {"Label4", "Bevel4", "-20dB", 146},
                 {"Label5", "Bevel5", "-40dB", 242}};
    for (const auto& mark : scale) {
        auto* label =
            placeControl(new QLabel(QLatin1String(mark.text), client), mark.label, QRect(52, mark.y, 58, 13));
        label->setAlignment(Qt::AlignCenter);
        auto* bevel = placeControl(new QFrame(client), mark.bevel, QRect(52, mark.y + 13, 58, 2));
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
    }
    FActivityBar = placeControl(new FlatProgressBar(client), "ProgressBar1", QRect(16, 263, 129, 17));
    FActivityBar->setRange(0, 100);
    FActivityBar->setValue(0);
    FActivityBar->setTextVisible(false);
    FThroughputBar = placeControl(new FlatProgressBar(client), "ProgressBar2", QRect(16, 288, 129, 17));
    FThroughputBar->setRange(0, 20000);
    FThroughputBar->setValue(0);
    FThroughputBar->setTextVisible(false);
    LabelSpeed =
        placeControl(new QLabel(QStringLiteral("Speed"), client), "LabelSpeed", QRect(15, 312, 130, 14));
    LabelSpeed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelStatus =
        placeControl(new QLabel(QStringLiteral("Status"), client), "LabelStatus", QRect(15, 328, 130, 14));
    LabelStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    BitStart = placeControl(new QPushButton(QStringLiteral("放送開始"), client), "BitStart",
                            QRect(16, 348, 129, 33));
    BitStart->setToolTip(QStringLiteral("放送をはじめる"));
    BitStart->setFont(buttonFont(font()));
    BitFinal = placeControl(new QPushButton(QStringLiteral("放送終了"), client), "BitFinal",
                            QRect(16, 380, 129, 33));
    BitFinal->setToolTip(QStringLiteral("放送を終わる"));
    BitFinal->setFont(buttonFont(font()));
    BitFinal->setEnabled(false);
    SpeedRelief = placeControl(new QPushButton(QStringLiteral("リリーフモード"), client), "SpeedRelief",
                               QRect(17, 426, 129, 24));
    SpeedRelief->setToolTip(QStringLiteral("高優先度モードへ切り替え"));
    SpeedRelief->setCheckable(true);

    // Middle column: the page list and the float button.
    FPageList = placeControl(
        new TPageList(QStringLiteral("ラック"),
                      {{QStringLiteral("セッティング"), QStringLiteral("放送の基本設定")},
                       {QStringLiteral("コンソール"), QStringLiteral("ミキシングやメタデータ設定")},
                       {QStringLiteral("ストリーム"), QStringLiteral("音声圧縮の設定")},
                       {QStringLiteral("インターナル"), QStringLiteral("内蔵プレイヤーと音声取り込み")},
                       {QStringLiteral("ライブエフェクト"), QStringLiteral("マイク入力の調整")},
                       {QStringLiteral("サウンド"), QStringLiteral("簡易サウンドサンプラー")},
                       {QStringLiteral("スコープ"), QStringLiteral("音声波形モニター")},
                       {QStringLiteral("モニタリング"), QStringLiteral("リスナー数モニター")},
                       {QStringLiteral("ツール"), QStringLiteral("補助・実験機能など")}},
                      client),
        "AdvPolyList1", QRect(152, 16, 177, 348));
    BitFloat = placeControl(new QPushButton(QStringLiteral("フロート"), client), "BitFloat",
                            QRect(152, 368, 177, 29));
    connect(BitFloat, &QPushButton::clicked, this, &MainWindow::BitFloatClick);

    // Right side: the pages, one hosting panel each.
    FPageStack = placeControl(new QStackedWidget(client), "PageControl1", QRect(335, 18, 524, 377));
    FPageStack->setFrameShape(QFrame::StyledPanel);
    for (std::size_t i = 0; i < FormPanels.size(); ++i) {
        FormPanels[i] = new TFormPanel(FPageStack);
        FormPanels[i]->setObjectName(QStringLiteral("FormPanel%1").arg(i + 1));
        FPageStack->addWidget(FormPanels[i]);
    }
    connect(FPageList, &TPageList::pageChosen, FPageStack,
            [this](int index) { FPageStack->setCurrentIndex(index - 1); });

    // Bottom rows: the listen address and the capture device, each named by the panel beside it.
    EditCast = placeControl(new QLineEdit(client), "EditCast", QRect(335, 401, 524, 21));
    EditCast->setReadOnly(true);
    labelPanel(client, "Panel1", QStringLiteral("放送URL »　"), QRect(152, 401, 177, 21))->setBuddy(EditCast);
    DevCombo = placeControl(new QComboBox(client), "DevCombo", QRect(335, 428, 377, 21));
    labelPanel(client, "Panel2", QStringLiteral("入力サウンドデバイス »　"), QRect(152, 428, 177, 21))
        ->setBuddy(DevCombo);
    DevReloadButton = placeControl(new QPushButton(QStringLiteral("更新"), client), "DevReloadButton",
                                   QRect(718, 427, 141, 23));
    // Outside a dialog a push button takes Return only when told to; these do, so that the window is
    // operated with Tab and Return alone.
    for (QPushButton* button : {BitStart, BitFinal, SpeedRelief, BitFloat, DevReloadButton})
        button->setAutoDefault(true);
    connect(DevReloadButton, &QPushButton::clicked, this, &MainWindow::DevReloadButtonClick);
    connect(DevCombo, &QComboBox::activated, this, &MainWindow::DevComboChange);

    buildMenus();
    buildTray();
    setFixedSize(sizeHint());
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);

    QMenu* gadget = bar->addMenu(QStringLiteral("ガジェット(&G)"));
    gadget->addAction(QStringLiteral("ハンドコントローラ(&H)..."), this, &MainWindow::toggleHandController);
    gadget->addAction(QStringLiteral("旧バージョンから設定を引っ越し(&I)..."), this,
                      &MainWindow::showMigrationTool);
    gadget->addAction(QStringLiteral("一言メッセージ(&M)..."), this, &MainWindow::showAuthorMessage);
    gadget->addAction(QStringLiteral("フォント変更(&F)..."), this, &MainWindow::MenuChangeFontClick);

    QMenu* dataMenu = bar->addMenu(QStringLiteral("データ(&D)"));
    dataMenu->addAction(QStringLiteral("データフローダイアグラム(&D)..."), this,
                        [this] { DialogDataFlow->exec(); });

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(QStringLiteral("ヘルプ(&H)..."), this, &MainWindow::showHelp);
    help->addSeparator();
    help->addAction(QStringLiteral("ベルマル ホームページ(&W)..."), this, [this] {
        FOpenUrl(QUrl(QStringLiteral("http://") + ServiceConfig::current().MakerWebHost + QLatin1Char('/')));
    });
    help->addSeparator();
    help->addAction(QStringLiteral("ないしょコードの入力(&N)..."), this, [this] {
        QInputDialog::getText(this, QStringLiteral("ないしょコード"), QStringLiteral("コード:"));
    });
    help->addSeparator();
    help->addAction(QStringLiteral("エンコーダエンジンについて(&E)..."), this, &MainWindow::showEncoderInfo);
    help->addAction(QStringLiteral("バージョンアップの確認(&C)..."), this, [this] { checkVersion(true); });
    help->addAction(QStringLiteral("バージョン情報(&V)..."), this, &MainWindow::showVersionWindow);
}

void MainWindow::buildTray() {
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    TrayStart = TrayMenu->addAction(QStringLiteral("放送開始(&S)"));
    TrayFinal = TrayMenu->addAction(QStringLiteral("放送終了(&E)"));
    TrayFinal->setEnabled(false);
    TrayMenu->addSeparator();
    TrayMenu->addAction(QStringLiteral("ハンドコントローラ(&C)..."), this, &MainWindow::toggleHandController);
    TrayMenu->addAction(QStringLiteral("メインフォーム(&M)..."), this, &MainWindow::toggleMainForm);
    TrayMenu->addSeparator();
    TrayMenu->addAction(QStringLiteral("ヘルプ(&H)..."), this, &MainWindow::showHelp);
    TrayMenu->addAction(QStringLiteral("バージョン情報(&V)..."), this, &MainWindow::showVersionWindow);
    TrayMenu->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);

    FTrayIcon = new QSystemTrayIcon(artwork::trayIdle(), this);
    FTrayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    FTrayIcon->setToolTip(QStringLiteral("ベルマル"));
    FTrayIcon->setContextMenu(TrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            toggleMainForm();
    });
    // Without a tray host (a bare X server) the program simply runs without the icon.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FTrayIcon->show();
}

void MainWindow::toggleMainForm() {
    if (isVisible()) {
        hide();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::toggleHandController() {
    if (DialogController->isVisible()) {
        DialogController->close();
        return;
    }
    DialogController->setVolumePosition(FormGeneral->masterVolumePosition());
    DialogController->setMute(FormGeneral->masterMute());
    DialogController->show();
}

// The broadcaster's guide, which the build puts beside the executable.
void MainWindow::showHelp() {
    FOpenUrl(QUrl::fromLocalFile(ProgramFolder::file(QStringLiteral("README.md"))));
}

void MainWindow::showEncoderInfo() {
    TFormAboutEncoder window(ProgramFolder::path(), FOpenUrl, this);
    window.exec();
}

void MainWindow::showVersionWindow() {
    TDialogSplash window(this);
    window.showOkButton();
    window.exec();
}

void MainWindow::MenuChangeFontClick() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font(), this);
    if (!ok)
        return;
    ChangeFont(chosen);
    FApp.settings().etc.font = recordFromFont(chosen);
}

void MainWindow::showMigrationTool() {
    TDialogMoving dialog(ProgramFolder::path(), this);
    dialog.exec();
}

QFont MainWindow::fontFromRecord(const FontRecord& record) {
    QFont font(record.Name);
    if (record.Size > 0)
        font.setPointSize(record.Size); // the size wins over the height
    else if (record.Height != 0)
        font.setPixelSize(std::abs(record.Height));
    font.setFixedPitch(record.Pitch == 2);
    font.setBold(record.Style & FontRecord::Bold);
    font.setItalic(record.Style & FontRecord::Italic);
    font.setUnderline(record.Style & FontRecord::Underline);
    font.setStrikeOut(record.Style & FontRecord::StrikeOut);
    return font;
}

FontRecord MainWindow::recordFromFont(const QFont& font) {
    FontRecord record;
    record.Name = font.family();
    record.Size = font.pointSize() > 0 ? font.pointSize() : 0;
    record.Height = font.pixelSize() > 0 ? -font.pixelSize() : 0;
    record.Pitch = font.fixedPitch() ? 2 : 0;
    record.Style = static_cast<std::uint8_t>(
        (font.bold() ? FontRecord::Bold : 0) | (font.italic() ? FontRecord::Italic : 0) |
        (font.underline() ? FontRecord::Underline : 0) | (font.strikeOut() ? FontRecord::StrikeOut : 0));
    return record;
}

void MainWindow::ChangeFont(const QFont& font) {
    setUpdatesEnabled(false);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this)
            window->setFont(font);
    }
    for (const auto& page : Pages)
        page->setFont(font);
    setFont(font);
    BitStart->setFont(buttonFont(font));
    BitFinal->setFont(buttonFont(font));
    setUpdatesEnabled(true);
    update();

    // Lay the shown page out again with the new font.
    TFormPanel* panel = formPanel(shownPage());
    if (QWidget* form = panel->Form()) {
        panel->SetForm(nullptr);
        panel->SetForm(form);
    }
}

} // namespace velmaru
