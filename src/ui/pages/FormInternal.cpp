/*
 * Builds the internal page's controls at fixed positions and wires them to the player and the
 * mixer. Tool-bar buttons, the playlist view and a one-second clock call into InternalPlayer, and
 * the player's signals update the pause button, song box, time label, seek bar and preamp. Level
 * sliders write MixerControls fields through bindLevel. Each link switch goes through switchLink,
 * which pushes the button back up when its link is absent or fails. bindPlayer must run after
 * every widget it connects to exists, and apply and collect move the player keys between Settings
 * and the controls.
 */
#include "ui/pages/FormInternal.h"

#include "audio/loopback/VirtualMix.h"
#include "audio/meters/SourceLevels.h"
#include "audio/relay/MixerControls.h"
#include "core/ControlSpans.h"
#include "core/SecondTicks.h"
#include "core/Settings.h"
#include "player/InternalPlayer.h"
#include "ui/dialogs/DialogSelectLoopback.h"
#include "ui/pages/SongListModel.h"
#include "ui/widgets/Artwork.h"
#include "ui/widgets/MixingChannel.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <optional>

namespace velmaru {
namespace {

// The open dialog's filter: the player's formats first, playlists, then anything.
const QString kMusicFilter = QStringLiteral(
    "MusicFiles (*.wav *.mp3 *.wma *.ogg *.aac *.mp4 *.m4a);;Wave (*.wav);;MPEG Audio Layer-3 (*.mp3);;"
    "Windows Media Audio (*.wma);;Ogg Vorbis (*.ogg);;AAC Audio (*.aac);;MPEG Audio Layer-4 (*.mp4);;"
    "Playlists (*.m3u *.m3u8 *.pls);;All Files (*)");

// Places a titled group box, whose accessible name is its caption.
QGroupBox* makeGroup(QWidget* parent, const QString& objectName, const QString& caption, QRect geometry) {
    auto* group = placeControl(new QGroupBox(caption, parent), objectName, geometry);
    // Qt announces a group inside another by the outer one's title unless it is named itself.
    group->setAccessibleName(caption);
    return group;
}

// The program's own change of a switch: its handler does not run for it.
void setDownQuietly(QAbstractButton* button, bool down) {
    // Blocks the button's signals for this scope only, so toggled handlers such as switchLink or
    // the liveMuteToggled forwarder do not run.
    const QSignalBlocker quiet(button);
    button->setChecked(down);
}

// Trims in tenths of a dB, negated: the top end is +30 dB.
QSlider* makeTrim(QWidget* group, const QString& objectName, std::atomic<int>& level) {
    // The slider is bound to the atomic level, which the mixer reads.
    QSlider* trim = makeVerticalSlider(group, objectName, spans::trim.lowest, spans::trim.highest, true);
    trim->setGeometry(10, 22, 22, 118);
    bindLevel(trim, level);
    return trim;
}

// A tool-bar button: its hint is its tooltip and its name for assistive tools. It shows the style's
// icon `icon`, or the hint's text where no icon fits.
QToolButton* makeToolButton(QWidget* bar, const QString& objectName, const QString& hint,
                            std::optional<QStyle::StandardPixmap> icon, bool checkable = false) {
    // The button is parented to the bar and also added to its layout further down.
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setText(hint);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    // Without an icon, the button keeps its default style and shows the hint text set above.
    if (icon) {
        button->setIcon(artwork::standardIconAtSize(*button, *icon));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // The bar must come from makeToolBar so that layout() exists. Buttons then sit left to right
    // in the order they are created.
    bar->layout()->addWidget(button);
    return button;
}

QWidget* makeToolBar(QWidget* parent, const QString& objectName, QRect geometry) {
    auto* bar = placeControl(new QWidget(parent), objectName, geometry);
    // Zero margins and 1 px spacing keep the buttons packed inside the bar's fixed rectangle.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    return bar;
}

// A vertical level bar, -40 dB ... 0 dB in tenths, named after its panel below it.
QProgressBar* makeMeter(QWidget* group, const QString& objectName, const QString& panel, int x) {
    // The bar starts at -400, its minimum, so it shows empty until the first reading.
    auto* meter = placeControl(new QProgressBar(group), objectName, QRect(x, 22, 18, 100));
    meter->setOrientation(Qt::Vertical);
    meter->setRange(-400, 0);
    meter->setValue(-400);
    meter->setTextVisible(false);
    meter->setAccessibleName(panel);
    // The label starts at x - 9 and is 36 wide, so its centre is x + 9, the centre of the 18-wide
    // bar above it.
    auto* label = placeControl(new QLabel(panel, group), objectName + QStringLiteral("Panel"),
                               QRect(x - 9, 124, 36, 18));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return meter;
}

} // namespace

// FChooseFiles defaults to the multi-select open dialog; setChooseFiles can replace it.
TFormInternal::TFormInternal(MixerControls& controls, InternalPlayer& player, QWidget* parent)
    : TPageForm(QStringLiteral("FormInternal"), QStringLiteral("インターナル"), parent), FControls(controls),
      FPlayer(player), FChooseFiles([](QWidget* dialogParent) {
          return QFileDialog::getOpenFileNames(dialogParent, QStringLiteral("音楽ファイルを開く"), QString(),
                                               kMusicFilter);
      }) {
    resize(524, 377);
    buildPlayer();
    buildTrims();

    QGroupBox* liveMuteGroup = makeGroup(this, QStringLiteral("GroupLiveMute"),
                                         QStringLiteral("ライブミュート"), QRect(344, 312, 176, 61));
    SpeedLiveMute = makeMuteButton(liveMuteGroup, QStringLiteral("SpeedLiveMute"), FControls.liveMute);
    SpeedLiveMute->setGeometry(8, 22, 160, 30);
    // Signal-to-signal connection: each toggle of this page's button is re-announced as
    // liveMuteToggled.
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormInternal::liveMuteToggled);

    FClock = new QTimer(this);
    FClock->setObjectName(QStringLiteral("Timer2"));
    // The clock is set up here but not started; startClock starts it.
    tickOnWholeSeconds(*FClock);
    connect(FClock, &QTimer::timeout, &FPlayer, &InternalPlayer::tick);
    // Runs last, since it connects to FPauseButton, FSeekBar and FPlayerPreamp, which the build
    // steps above create.
    bindPlayer();
}

void TFormInternal::buildPlayer() {
    QGroupBox* player =
        makeGroup(this, QStringLiteral("GroupPlayer"), QStringLiteral("プレイヤー"), QRect(4, 4, 336, 369));
    buildTransportBar(player);
    EditSongData = placeControl(new QLineEdit(player), QStringLiteral("EditSongData"), QRect(8, 50, 228, 22));
    EditSongData->setReadOnly(true);
    EditSongData->setAccessibleName(QStringLiteral("曲名"));
    FSeekBar = placeControl(new QSlider(Qt::Horizontal, player), QStringLiteral("YTrackBar1"),
                            QRect(8, 76, 228, 22));
    // The range stays at 0 to 0 until the first positionChanged reaches showPosition.
    FSeekBar->setRange(0, 0);
    FSeekBar->setAccessibleName(QStringLiteral("再生位置"));
    buildPlaylistBar(player);
    buildPlaylist(player);

    QGroupBox* preamp = makeGroup(player, QStringLiteral("GroupIntlPre"), QStringLiteral("プリアンプ"),
                                  QRect(240, 16, 88, 232));
    FPlayerPreamp = makePreamp(preamp, QStringLiteral("IntlPreScrollBar"), QRect(10, 20, 22, 150),
                               FControls.playerPreamp);
    makeNeutralButton(preamp, QStringLiteral("BitIntlPreN"), {FPlayerPreamp}, 0)->setGeometry(8, 176, 72, 24);
    FPlayerMute = makeMuteButton(preamp, QStringLiteral("SpeedInternalMute"), FControls.playerPageMute);
    FPlayerMute->setGeometry(8, 202, 72, 24);

    // Hundredths of a dB; at -5000 and below the monitor is off.
    FPlayerMonitor = makeVerticalSlider(player, QStringLiteral("InternalVolume"), spans::monitorVolume.lowest,
                                        spans::monitorVolume.highest, false);
    FPlayerMonitor->setGeometry(272, 276, 24, 86);
    // The buddy ties the label to the monitor slider for focus and accessibility.
    placeControl(new QLabel(QStringLiteral("モニター音量:"), player), QStringLiteral("LabelMonitor"),
                 QRect(240, 254, 88, 20))
        ->setBuddy(FPlayerMonitor);
    FPlayerMonitor->setValue(0);
    bindLevel(FPlayerMonitor, FControls.playerMonitor);
}

void TFormInternal::buildTransportBar(QWidget* group) {
    QWidget* bar = makeToolBar(group, QStringLiteral("ToolBar1"), QRect(8, 20, 228, 26));
    connect(makeToolButton(bar, QStringLiteral("ToolIntlPlay"), QStringLiteral("再生"), QStyle::SP_MediaPlay),
            &QToolButton::clicked, &FPlayer, &InternalPlayer::PlayButton);
    // A checkable button, so its down state can mirror the player's pause state.
    FPauseButton = makeToolButton(bar, QStringLiteral("ToolIntlPause"), QStringLiteral("一時停止"),
                                  QStyle::SP_MediaPause, true);
    // toggled, not clicked: an assistive tool toggles a check button without clicking it.
    connect(FPauseButton, &QToolButton::toggled, this, [this](bool down) {
        // Skips the call when the player is already in that state.
        if (down != FPlayer.pauseDown())
            FPlayer.setPauseDown(down);
    });
    connect(makeToolButton(bar, QStringLiteral("ToolIntlStop"), QStringLiteral("停止"), QStyle::SP_MediaStop),
            &QToolButton::clicked, &FPlayer, &InternalPlayer::Stop);
    connect(makeToolButton(bar, QStringLiteral("ToolIntlPrev"), QStringLiteral("前のトラック"),
                           QStyle::SP_MediaSkipBackward),
            &QToolButton::clicked, &FPlayer, &InternalPlayer::Previous);
    connect(makeToolButton(bar, QStringLiteral("ToolIntlNext"), QStringLiteral("次のトラック"),
                           QStyle::SP_MediaSkipForward),
            &QToolButton::clicked, &FPlayer, &InternalPlayer::Next);
    // With no icon, this button shows its text.
    TooliTunes =
        makeToolButton(bar, QStringLiteral("TooliTunes"), QStringLiteral("iTunes"), std::nullopt, true);
    // While FLinks.jukebox is empty, switchLink pushes the button straight back up.
    connect(TooliTunes, &QToolButton::toggled, this,
            [this](bool on) { switchLink(TooliTunes, FLinks.jukebox, on); });
    // Added after the buttons, so the time sits at the right end of the bar.
    TimeLabel = new QLabel(QStringLiteral("00:00"), bar);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->setAlignment(Qt::AlignCenter);
    bar->layout()->addWidget(TimeLabel);
}

void TFormInternal::buildPlaylistBar(QWidget* group) {
    QWidget* bar = makeToolBar(group, QStringLiteral("ToolBar2"), QRect(8, 100, 228, 26));
    connect(makeToolButton(bar, QStringLiteral("ToolOpen"), QStringLiteral("音楽ファイルを開く"),
                           QStyle::SP_DialogOpenButton),
            &QToolButton::clicked, this, &TFormInternal::ToolOpenClick);
    // Passes -1 when no row is selected; the player receives it as it is.
    connect(makeToolButton(bar, QStringLiteral("ToolDelete"), QStringLiteral("リストから削除する"),
                           QStyle::SP_TrashIcon),
            &QToolButton::clicked, this, [this] { FPlayer.removeEntry(selectedRow()); });
    connect(makeToolButton(bar, QStringLiteral("ToolPlay"), QStringLiteral("プレイリスト再生開始"),
                           QStyle::SP_MediaPlay),
            &QToolButton::clicked, this, [this] { FPlayer.PlayEntry(selectedRow()); });
    connect(makeToolButton(bar, QStringLiteral("ToolStop"), QStringLiteral("停止"), QStyle::SP_MediaStop),
            &QToolButton::clicked, &FPlayer, &InternalPlayer::Stop);
    // The checked state goes straight to the player, with no check of a result.
    connect(makeToolButton(bar, QStringLiteral("ToolCont"), QStringLiteral("連続再生"),
                           QStyle::SP_ArrowForward, true),
            &QToolButton::toggled, &FPlayer, &InternalPlayer::setContinuous);
    connect(makeToolButton(bar, QStringLiteral("ToolRepeat"), QStringLiteral("リピート"),
                           QStyle::SP_BrowserReload, true),
            &QToolButton::toggled, &FPlayer, &InternalPlayer::setRepeat);
    connect(makeToolButton(bar, QStringLiteral("ToolUp"), QStringLiteral("上へ"), QStyle::SP_ArrowUp),
            &QToolButton::clicked, this, [this] {
                const int row = selectedRow();
                // The selection follows the moved row only if the move succeeded; for example,
                // moving row 3 up selects row 2.
                if (FPlayer.moveEntryUp(row))
                    selectRow(row - 1);
            });
    connect(makeToolButton(bar, QStringLiteral("ToolDown"), QStringLiteral("下へ"), QStyle::SP_ArrowDown),
            &QToolButton::clicked, this, [this] {
                const int row = selectedRow();
                if (FPlayer.moveEntryDown(row))
                    selectRow(row + 1);
            });
}

void TFormInternal::buildPlaylist(QWidget* group) {
    ListView1 = placeControl(new QTreeView(group), QStringLiteral("ListView1"), QRect(8, 130, 228, 232));
    ListView1->setAccessibleName(QStringLiteral("プレイリスト"));
    // The view is the model's parent, so the model lives as long as the list.
    ListView1->setModel(new SongListModel(FPlayer, ListView1));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sets the first three columns to 60 px each.
    for (int column = 0; column < 3; ++column)
        ListView1->header()->resizeSection(column, 60);
    // A double-click, or Return on a row, plays it.
    connect(ListView1, &QTreeView::activated, this,
            [this](const QModelIndex& index) { FPlayer.PlayEntry(index.row()); });
    // Drag events reach the viewport rather than the view, so the filter is installed there;
    // eventFilter then handles the drops.
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->viewport()->installEventFilter(this);
}

void TFormInternal::buildTrims() {
    QGroupBox* loopback = makeGroup(this, QStringLiteral("GroupVMix"),
                                    QStringLiteral("バーチャルミックス(Vista以降)"), QRect(344, 4, 176, 150));
    // The virtual-mix trim writes FControls.loopbackTrim.
    FLoopbackTrim = makeTrim(loopback, QStringLiteral("ScrollVMix"), FControls.loopbackTrim);
    VirtualMixOn =
        placeControl(new QToolButton(loopback), QStringLiteral("VirtualMixOn"), QRect(40, 22, 44, 26));
    VirtualMixOn->setText(QStringLiteral("ON"));
    VirtualMixOn->setCheckable(true);
    VirtualMixOn->setAccessibleName(QStringLiteral("バーチャルミックス ON"));
    // Both switching on and switching off go through switchVirtualMix, and a failed switch-on
    // releases the button.
    connect(VirtualMixOn, &QToolButton::toggled, this, [this](bool on) {
        switchLink(
            VirtualMixOn, [this](bool down) { return switchVirtualMix(down); }, on);
    });
    MeterMyself2 = makeMeter(loopback, QStringLiteral("MeterMyself2"), QStringLiteral("Live"), 104);
    MeterMix = makeMeter(loopback, QStringLiteral("MeterMix"), QStringLiteral("Mix"), 144);

    // "工事中" by design; on Linux the switch opens the voice-chat receiver that other programs feed.
    QGroupBox* voiceChatGroup =
        makeGroup(this, QStringLiteral("GroupBox2"), QStringLiteral("工事中"), QRect(344, 158, 176, 150));
    FVoiceChatTrim = makeTrim(voiceChatGroup, QStringLiteral("ScrollDest"), FControls.voiceChatTrim);
    SkypeInButton =
        placeControl(new QToolButton(voiceChatGroup), QStringLiteral("SkypeInButton"), QRect(40, 22, 44, 26));
    SkypeInButton->setText(QStringLiteral("－－－"));
    SkypeInButton->setAccessibleName(QStringLiteral("スカイプインタラプト入力"));
    // The tooltip is the accessible name, followed on a new line by the usage text.
    SkypeInButton->setToolTip(
        SkypeInButton->accessibleName() +
        QStringLiteral("\n127.0.0.1:51460 に 16 kHz モノラル 16 ビットの音声を送ると放送に入ります。例:\n"
                       "parec --format=s16le --rate=16000 --channels=1 | nc 127.0.0.1 51460"));
    SkypeInButton->setCheckable(true);
    connect(SkypeInButton, &QToolButton::toggled, this,
            [this](bool on) { switchLink(SkypeInButton, FLinks.voiceChat, on); });
    MeterMyself = makeMeter(voiceChatGroup, QStringLiteral("MeterMyself"), QStringLiteral("Live"), 104);
    MeterDestination =
        makeMeter(voiceChatGroup, QStringLiteral("MeterDestination"), QStringLiteral("Dest."), 144);
}

// The old VirtualMix's signals to this page are cut before replacing it, so a replaced mix's
// deviceLost no longer reaches the page. Passing the same pointer again reconnects it only once.
void TFormInternal::setLinks(InternalLinks links) {
    if (FLinks.virtualMix)
        disconnect(FLinks.virtualMix, nullptr, this, nullptr);
    FLinks = std::move(links);
    if (FLinks.virtualMix)
        connect(FLinks.virtualMix, &VirtualMix::deviceLost, this, &TFormInternal::virtualMixDeviceLost);
}

// On with an empty link, or with link(true) false, puts the button back up quietly. On with
// success leaves it down. Off calls link(false) if there is one and ignores its result.
void TFormInternal::switchLink(QToolButton* button, const std::function<bool(bool)>& link, bool on) {
    if (on && !(link && link(true)))
        setDownQuietly(button, false);
    else if (!on && link)
        link(false);
}

// With no VirtualMix it returns false, so switchLink pushes the button back up.
bool TFormInternal::switchVirtualMix(bool on) {
    VirtualMix* mix = FLinks.virtualMix;
    if (!mix)
        return false;
    if (!on) {
        mix->switchOff();
        return true;
    }
    // The device list is taken fresh on each switch-on and passed to the dialog, together with the
    // remembered choice and whether Ctrl was held. A cancelled choice returns false, and otherwise
    // the result is switchOn's answer.
    const std::vector<OutputDevice> devices = mix->devices();
    const std::optional<std::size_t> row =
        chooseLoopbackDevice(this, devices, FLoopbackChoice, ctrlHeldAtClick());
    return row && mix->switchOn(devices[*row]);
}

void TFormInternal::virtualMixDeviceLost(const QString& deviceName) {
    // Quietly, so switchLink does not run and call switchOff for a mix that has already stopped.
    setDownQuietly(VirtualMixOn, false);
    // Told without waiting for an answer: the broadcast goes on meanwhile.
    auto* notice =
        new QMessageBox(QMessageBox::Information, QStringLiteral("バーチャルミックス"),
                        QStringLiteral("出力デバイス「%1」がなくなったため、バーチャルミックスを止めました。")
                            .arg(deviceName),
                        QMessageBox::Ok, this);
    // The box is shown without blocking with open() and deletes itself when closed.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->open();
}

void TFormInternal::bindPlayer() {
    // Quietly, so the pause button's toggled handler does not call back into the player.
    connect(&FPlayer, &InternalPlayer::pauseDownChanged, FPauseButton,
            [this](bool down) { setDownQuietly(FPauseButton, down); });
    connect(&FPlayer, &InternalPlayer::trackOpened, this, [this] {
        const TTagRecord& tags = FPlayer.StreamTag();
        // Shown as "Name (Artist)".
        EditSongData->setText(tags.Name + QStringLiteral(" (") + tags.Artist + QLatin1Char(')'));
    });
    connect(&FPlayer, &InternalPlayer::positionChanged, this, &TFormInternal::showPosition);
    // A command's volume moves the preamp, which writes the same value back.
    connect(&FPlayer, &InternalPlayer::preampChanged, FPlayerPreamp, &QSlider::setValue);
    // Seeking on release of the mouse button, and at once from the keyboard.
    connect(FSeekBar, &QSlider::sliderReleased, this, [this] { seekTo(FSeekBar->sliderPosition()); });
    // Keyboard and page steps seek here. Drags (SliderMove) and a held handle are left to
    // sliderReleased. sliderPosition is read because the value has not yet taken the action's new
    // position.
    connect(FSeekBar, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && !FSeekBar->isSliderDown())
            seekTo(FSeekBar->sliderPosition());
    });
}

void TFormInternal::showPosition(qint64 position, qint64 length, const QString& timeText) {
    TimeLabel->setText(timeText);
    // A bar held by the mouse is left alone until it is let go.
    if (FSeekBar->isSliderDown())
        return;
    // The step is length / INT_MAX + 1, so the bar's maximum fits in an int. A length of
    // 3,000,000,000 gives step 2 and a bar from 0 to 1,500,000,000. Any length up to INT_MAX gives
    // step 1.
    FSeekStep = std::max<qint64>(1, length / std::numeric_limits<int>::max() + 1);
    FSeekBar->setRange(0, static_cast<int>(length / FSeekStep));
    FSeekBar->setValue(static_cast<int>(position / FSeekStep));
}

void TFormInternal::seekTo(int barPosition) {
    // Seeks only while a track is open; barPosition * FSeekStep is computed in qint64.
    if (FPlayer.trackOpen())
        FPlayer.SetPosition(barPosition * FSeekStep);
}

int TFormInternal::selectedRow() const {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // Gives -1 when nothing is selected, otherwise the first selected row, which under single
    // selection is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormInternal::selectRow(int row) {
    // Makes column 0 of the row current, which also selects the row under SelectRows.
    ListView1->setCurrentIndex(ListView1->model()->index(row, 0));
}

void TFormInternal::ToolOpenClick() {
    const QStringList files = FChooseFiles(this);
    // An empty list, as from a cancelled dialog, adds nothing.
    if (!files.isEmpty())
        FPlayer.addPaths(files);
}

bool TFormInternal::eventFilter(QObject* watched, QEvent* event) {
    // Events of every other watched object go to the base filter unchanged.
    if (watched != ListView1->viewport())
        return TPageForm::eventFilter(watched, event);
    const auto copyDropOf = [](QDropEvent* drop) {
        return drop->mimeData()->hasUrls() && (drop->possibleActions() & Qt::CopyAction);
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the cast holds for
        // both types.
        auto* drag = static_cast<QDropEvent*>(event);
        if (copyDropOf(drag)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Returning true consumes the event whether it was accepted or ignored, so the view's own
        // drag handling never runs.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!copyDropOf(drop)) {
            drop->ignore();
            return true;
        }
        QStringList paths;
        // Only local files are kept; other URLs are skipped. The drop is still accepted, and
        // addPaths may receive an empty list.
        for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        FPlayer.addPaths(paths);
        return true;
    }
    default:
        return TPageForm::eventFilter(watched, event);
    }
}

void TFormInternal::startClock() {
    FClock->start();
}

void TFormInternal::stopClock() {
    FClock->stop();
}

void TFormInternal::showSourceLevels(const SourceReadings& readings) {
    const auto show = [](QProgressBar* meter, int reading) {
        // Readings are clamped to each meter's range of -400 to 0.
        meter->setValue(std::clamp(reading, meter->minimum(), meter->maximum()));
    };
    // The live reading feeds both Live meters, one in each group.
    show(MeterMyself, readings.live);
    show(MeterMyself2, readings.live);
    show(MeterDestination, readings.voiceChat);
    show(MeterMix, readings.loopback);
}

void TFormInternal::apply(const Settings& settings) {
    const PlayerSettings& player = settings.player;
    // The values are set without blocking signals, so the controls' own handlers run as they would
    // for a manual change.
    FPlayerMute->setChecked(player.mute);
    FPlayerPreamp->setValue(player.preampPosition);
    FPlayerMonitor->setValue(player.monitorVolume);
    FVoiceChatTrim->setValue(player.voiceChatTrim);
    FLoopbackTrim->setValue(player.loopbackTrim);
    // The device choice is stored only in FLoopbackChoice; switchVirtualMix passes it to the
    // dialog.
    FLoopbackChoice.nextNone = player.loopbackNextNone;
    FLoopbackChoice.lastId = player.loopbackLastID;
}

void TFormInternal::collect(Settings& settings) const {
    PlayerSettings& player = settings.player;
    player.mute = FPlayerMute->isChecked();
    player.preampPosition = FPlayerPreamp->value();
    player.monitorVolume = FPlayerMonitor->value();
    player.voiceChatTrim = FVoiceChatTrim->value();
    player.loopbackTrim = FLoopbackTrim->value();
    player.loopbackNextNone = FLoopbackChoice.nextNone;
    player.loopbackLastID = FLoopbackChoice.lastId;
}

void TFormInternal::toggleLiveMute() {
    // click() rather than setChecked, so toggled fires and liveMuteToggled reaches the other
    // pages, just as a manual press does.
    SpeedLiveMute->click();
}

void TFormInternal::setLiveMute(bool down) {
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
