#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

#include <array>

class QCheckBox;
class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;
struct Settings;

// The live-input effects page: the ten-band equalizer, the live preamp and a live-mute button.
class TFormEffect : public TPageForm {
    Q_OBJECT

public:
    static constexpr int EqBands = 10;

    explicit TFormEffect(MixerControls& controls, QWidget* parent = nullptr);

    // Shows the live keys of `settings` (the linked live mutes follow); collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

private:
    void buildEqualizer();
    void buildPreamp();

    // "ライブイコライザー"
    QCheckBox* CheckUseEq = nullptr;
    // Band k + 1 (32 Hz first) is EqScrollBar[k], named "EqScrollBar1" ... "EqScrollBar10"; the
    // position is the negated gain in dB, so the top end (-12) is +12 dB.
    std::array<QSlider*, EqBands> EqScrollBar{};

    // "プリアンプ"
    QSlider* PreScrollBar = nullptr;
    QToolButton* SpeedLiveMute = nullptr;

    MixerControls& FControls;
};

} // namespace velmaru
