#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include "audio/loopback/LoopbackDeviceChoice.h"

#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTimer;
class QToolButton;
class QTreeView;

namespace velmaru {

class InternalPlayer;
class VirtualMix;
struct MixerControls;
struct Settings;
struct SourceReadings;

// What the page's link switches act on. Each function switches its link and says whether that
// succeeded; the page releases a switch that did not come on.
struct InternalLinks {
    std::function<bool(bool on)> voiceChat; // "SkypeInButton"
    std::function<bool(bool on)> jukebox;   // "TooliTunes"
    VirtualMix* virtualMix = nullptr;       // "VirtualMixOn"; none: the switch stays up
};

// The internal page: the player with its two tool bars, song box, seek bar and playlist, the
// player's preamp, mute and monitor volume, the virtual-mix and voice-chat groups with their trims
// and meters, and a live-mute button. Each level control writes its MixerControls field; the
// buttons, the list and the timer drive the player, whose signals the page shows.
class TFormInternal : public TPageForm {
    Q_OBJECT

public:
    // Files to add to the playlist; the multi-select open dialog unless a test answers.
    using ChooseFiles = std::function<QStringList(QWidget* parent)>;

    TFormInternal(MixerControls& controls, InternalPlayer& player, QWidget* parent = nullptr);

    // Shows the player and trim keys of `settings`; collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

    // The Pause key: the live-mute button pressed, as by hand.
    void toggleLiveMute();

    // "Timer2": the player's tick every second, from the end of start-up until exit.
    void startClock();
    void stopClock();
    // A meter cycle's readings, while the page shows.
    void showSourceLevels(const SourceReadings& readings);
    void setChooseFiles(ChooseFiles choose) { FChooseFiles = std::move(choose); }
    void setLinks(InternalLinks links);

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

protected:
    // Files and folders dropped on the playlist.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPlayer();
    void buildTransportBar(QWidget* group);
    void buildPlaylistBar(QWidget* group);
    void buildPlaylist(QWidget* group);
    void buildTrims();
    void bindPlayer();
    int selectedRow() const;
    void selectRow(int row);
    void showPosition(qint64 position, qint64 length, const QString& timeText);
    void seekTo(int barPosition);
    void ToolOpenClick();
    // "VirtualMixOn": the device the choice or the dialog picks; true when the mix switched.
    bool switchVirtualMix(bool on);
    // Switches a link; a switch that did not come on goes up again.
    void switchLink(QToolButton* button, const std::function<bool(bool)>& link, bool on);
    void virtualMixDeviceLost(const QString& deviceName);

    MixerControls& FControls;
    InternalPlayer& FPlayer;
    ChooseFiles FChooseFiles;
    InternalLinks FLinks;
    // The device dialog's tick and remembered device (VMixNextNone, VMixLastID).
    LoopbackDeviceChoice FLoopbackChoice;
    // Bytes per step of the seek bar: one, unless the track is longer than the bar's int reaches.
    qint64 FSeekStep = 1;

    // "プレイヤー"
    QToolButton* FPauseButton = nullptr; // "ToolIntlPause"
    QLabel* TimeLabel = nullptr;
    QLineEdit* EditSongData = nullptr;
    QToolButton* TooliTunes = nullptr;
    QSlider* FSeekBar = nullptr; // "YTrackBar1"
    QTreeView* ListView1 = nullptr;
    QTimer* FClock = nullptr;           // "Timer2"
    QSlider* FPlayerPreamp = nullptr;   // "IntlPreScrollBar"
    QToolButton* FPlayerMute = nullptr; // "SpeedInternalMute"
    QSlider* FPlayerMonitor = nullptr;  // "InternalVolume"
    // "バーチャルミックス(Vista以降)"
    QSlider* FLoopbackTrim = nullptr; // "ScrollVMix"
    QToolButton* VirtualMixOn = nullptr;
    QProgressBar* MeterMyself2 = nullptr;
    QProgressBar* MeterMix = nullptr;
    // The voice-chat link's group.
    QSlider* FVoiceChatTrim = nullptr; // "ScrollDest"
    QToolButton* SkypeInButton = nullptr;
    QProgressBar* MeterMyself = nullptr;
    QProgressBar* MeterDestination = nullptr;
    // "ライブミュート"
    QToolButton* SpeedLiveMute = nullptr;
};

} // namespace velmaru
