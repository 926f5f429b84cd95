#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;
struct Settings;

// The internal page: the player's preamp, mute and monitor volume, the virtual-mix and voice-chat
// trims and a live-mute button. Each control writes its MixerControls field.
class TFormInternal : public TPageForm {
    Q_OBJECT

public:
    explicit TFormInternal(MixerControls& controls, QWidget* parent = nullptr);

    // Shows the player and trim keys of `settings`; collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

    // The Pause key: the live-mute button pressed, as by hand.
    void toggleLiveMute();

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

private:
    void buildPlayer();
    void buildTrims();

    // "プレイヤー"
    QSlider* FPlayerPreamp = nullptr;   // "IntlPreScrollBar"
    QToolButton* FPlayerMute = nullptr; // "SpeedInternalMute"
    QSlider* FPlayerMonitor = nullptr;  // "InternalVolume"
    // "バーチャルミックス(Vista以降)"
    QSlider* FLoopbackTrim = nullptr; // "ScrollVMix"
    // The voice-chat link's trim, disabled by design.
    QSlider* FVoiceChatTrim = nullptr; // "ScrollDest"
    // "ライブミュート"
    QToolButton* SpeedLiveMute = nullptr;

    MixerControls& FControls;
};

} // namespace velmaru
