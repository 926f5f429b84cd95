#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace velmaru {

struct MixerControls;

// The Advance page: automatic reconnection and scheduled start and end, the four mixing levels with
// their mutes, the song-title controls and the bulletin-board button. It holds values; the
// scheduler, the relay loop and the metadata updates act on them.
class TFormAdvance : public TPageForm {
    Q_OBJECT

public:
    explicit TFormAdvance(MixerControls& controls, QWidget* parent = nullptr);

    // Index of the checked metadata source: 0 internal player, 1 WMP, 2 Winamp, 3 iTunes,
    // 4 manual, 5 custom.
    int metaSourceIndex() const;
    void setMetaSourceIndex(int index);

    // "自動接続"
    QGroupBox* GroupAutoConnect = nullptr;
    QCheckBox* CheckReconnect = nullptr;
    QSpinBox* SpinReconnect = nullptr;
    QCheckBox* CheckAutoStart = nullptr;
    QDateEdit* AutoStartDatePicker = nullptr;
    QTimeEdit* AutoStartTimePicker = nullptr;
    QCheckBox* CheckAutoEnd = nullptr;
    QDateEdit* AutoEndDatePicker = nullptr;
    QTimeEdit* AutoEndTimePicker = nullptr;

    // "ミキシング"
    QGroupBox* GroupMixing = nullptr;
    QSlider* VolumeLive = nullptr;
    QPushButton* BitLiveN = nullptr;
    QLineEdit* EditLiveValue = nullptr;
    QToolButton* SpeedLiveMute = nullptr;
    QSlider* VolumePlayer = nullptr;
    QPushButton* BitPlayerN = nullptr;
    QLineEdit* EditPlayerValue = nullptr;
    QToolButton* SpeedPlayerMute = nullptr;
    QSlider* VolumeSkype = nullptr;
    QPushButton* BitSkypeN = nullptr;
    QLineEdit* EditSkypeValue = nullptr;
    QToolButton* SpeedSkypeMute = nullptr;
    QSlider* VolumeVMix = nullptr;
    QPushButton* BitVMixN = nullptr;
    QLineEdit* EditVMixValue = nullptr;
    QToolButton* SpeedVMixMute = nullptr;

    // "メタデータ"
    QGroupBox* GroupMetadata = nullptr;
    QGroupBox* SelectMetaSource = nullptr;
    QButtonGroup* MetaSourceButtons = nullptr; // ids are the source indexes
    QLineEdit* EditMetaData = nullptr;
    QToolButton* ButtonSendMetaAuto = nullptr;
    QPushButton* Button2 = nullptr; // "手動更新"
    QPushButton* Button1 = nullptr; // "...", the custom source

    QPushButton* BitBBS = nullptr;

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

private:
    void buildAutoConnect();
    void buildMixing();
    void buildMetadata();

    MixerControls& FControls;
};

} // namespace velmaru
