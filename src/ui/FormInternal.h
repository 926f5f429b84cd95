#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

class QGroupBox;
class QPushButton;
class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;

// The internal page: the player's preamp, mute and monitor volume, the virtual-mix and voice-chat
// trims and a live-mute button. Each control writes its MixerControls field.
class TFormInternal : public TPageForm {
    Q_OBJECT

public:
    explicit TFormInternal(MixerControls& controls, QWidget* parent = nullptr);

    // "プレイヤー"
    QGroupBox* GroupPlayer = nullptr;
    QGroupBox* GroupIntlPre = nullptr; // "プリアンプ"
    QSlider* IntlPreScrollBar = nullptr;
    QPushButton* BitIntlPreN = nullptr;
    QToolButton* SpeedInternalMute = nullptr;
    QSlider* InternalVolume = nullptr;

    // "バーチャルミックス(Vista以降)"
    QGroupBox* GroupVMix = nullptr;
    QSlider* ScrollVMix = nullptr;

    // "工事中": the voice-chat link, disabled by design.
    QGroupBox* GroupBox2 = nullptr;
    QSlider* ScrollDest = nullptr;

    // "ライブミュート"
    QGroupBox* GroupLiveMute = nullptr;
    QToolButton* SpeedLiveMute = nullptr;

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

private:
    void buildPlayer();
    void buildTrims();

    MixerControls& FControls;
};

} // namespace velmaru
