#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;

// The live-input effects page: the ten-band equalizer, the live preamp and a live-mute button.
class TFormEffect : public TPageForm {
    Q_OBJECT

public:
    static constexpr int EqBands = 10;

    explicit TFormEffect(MixerControls& controls, QWidget* parent = nullptr);

    // "ライブエフェクト"
    QGroupBox* GroupFX = nullptr;

    // "ライブイコライザー"
    QGroupBox* GroupEq = nullptr;
    QCheckBox* CheckUseEq = nullptr;
    // Band k + 1 (32 Hz first) is EqScrollBar[k], named "EqScrollBar1" ... "EqScrollBar10"; the
    // position is the negated gain in dB, so the top end (-12) is +12 dB.
    std::array<QSlider*, EqBands> EqScrollBar{};
    QPushButton* BitEqN = nullptr;

    // "プリアンプ"
    QGroupBox* GroupPre = nullptr;
    QSlider* PreScrollBar = nullptr;
    QPushButton* BitPreN = nullptr;
    QToolButton* SpeedLiveMute = nullptr;

public Q_SLOTS:
    // Another page's live-mute button moved: follow it without announcing it again.
    void setLiveMute(bool down);

Q_SIGNALS:
    // This page's live-mute button changed state; the other live-mute buttons follow it.
    void liveMuteToggled(bool down);

private:
    void buildEqualizer();
    void buildPreamp();

    MixerControls& FControls;
};

} // namespace velmaru
