#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace velmaru {

struct BroadcastSchedule;
struct MixerControls;
struct ReconnectSettings;
struct Settings;
class TDialogCustomMetadata;
class TitleFollower;

// The Advance page: automatic reconnection and scheduled start and end, the four mixing levels with
// their mutes, the song-title controls and the bulletin-board button. It holds values; the
// scheduler, the relay loop and the metadata updates act on them.
class TFormAdvance : public TPageForm {
    Q_OBJECT

public:
    // The song-title controls show and steer `titles`.
    TFormAdvance(MixerControls& controls, TitleFollower& titles, QWidget* parent = nullptr);

    // Shows the reconnection, song-title source and mixing keys of `settings`; collect() writes them
    // back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

    ReconnectSettings reconnectPolicy() const;
    // The scheduled start and end, to the second.
    BroadcastSchedule schedule() const;

    // Index of the checked metadata source: 0 internal player, 1 WMP, 2 Winamp, 3 iTunes,
    // 4 manual, 5 custom.
    int metaSourceIndex() const;
    void setMetaSourceIndex(int index);

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);
    // "手動更新": the title should go to the server now.
    void sendMetaRequested();
    // "インスタント掲示板": the listeners' board should open (or show again).
    void boardRequested();

private:
    void buildAutoConnect();
    void buildMixing();
    void buildMetadata();
    void EditCustomSourceClick();

    // "自動接続"
    QCheckBox* CheckReconnect = nullptr;
    QSpinBox* SpinReconnect = nullptr;
    QCheckBox* CheckAutoStart = nullptr;
    QDateEdit* AutoStartDatePicker = nullptr;
    QTimeEdit* AutoStartTimePicker = nullptr;
    QCheckBox* CheckAutoEnd = nullptr;
    QDateEdit* AutoEndDatePicker = nullptr;
    QTimeEdit* AutoEndTimePicker = nullptr;

    // "ミキシング": the faders, and the live channel's mute that the other pages' mutes follow.
    QSlider* FLiveFader = nullptr;      // "VolumeLive"
    QSlider* FPlayerFader = nullptr;    // "VolumePlayer"
    QSlider* FVoiceChatFader = nullptr; // "VolumeSkype"
    QSlider* FLoopbackFader = nullptr;  // "VolumeVMix"
    QToolButton* SpeedLiveMute = nullptr;

    // "メタデータ"
    QButtonGroup* MetaSourceButtons = nullptr; // ids are the source indexes
    QLineEdit* EditMetaData = nullptr;
    QToolButton* ButtonSendMetaAuto = nullptr;
    TDialogCustomMetadata* DialogCustomMetadata = nullptr;

    MixerControls& FControls;
    TitleFollower& FTitles;
};

} // namespace velmaru
