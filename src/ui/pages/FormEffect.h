#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include "core/EqPresets.h"

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QSlider;
class QToolButton;

namespace velmaru {

class AudioRuntime;
struct MixerControls;
struct Settings;

// The live-input effects page: five held or latched effects, the ten-band equalizer with its
// presets in "Eq.ini", the live preamp and a live-mute button. Effects and equalizer go to the
// audio runtime, which runs them on the capture.
class TFormEffect : public TPageForm {
    Q_OBJECT

public:
    static constexpr int EqBands = 10;
    // Asks for a preset name, prefilled with the given one; nothing when cancelled.
    using NameAsker = std::function<std::optional<QString>(const QString& prefilled)>;

    explicit TFormEffect(AudioRuntime& runtime, QWidget* parent = nullptr);

    void setNameAsker(NameAsker ask) { FAskName = std::move(ask); }
    // Writes "Eq.ini" when the program folder is writable; a failure is told once. False when it
    // was not written.
    bool savePresets();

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
    void buildEffects();
    void buildEqualizer();
    void buildPresets(QWidget* group);
    void buildPreamp();
    void CheckFXLockClick(bool locked);
    void switchEffect(std::size_t index, bool on);
    void sendBands();
    void BitLoadClick();
    void BitAddClick();
    void BitDeleteClick();
    void rebuildPresetList(const QString& select);

    // "ライブエフェクト": one button per effect, held (or latched while "ロックオン" is checked).
    std::array<QToolButton*, 5> FEffectButtons{};
    QCheckBox* CheckFXLock = nullptr;

    // "ライブイコライザー"
    QCheckBox* CheckUseEq = nullptr;
    // Band k + 1 (32 Hz first) is EqScrollBar[k], named "EqScrollBar1" ... "EqScrollBar10"; the
    // position is the negated gain in dB, so the top end (-12) is +12 dB.
    std::array<QSlider*, EqBands> EqScrollBar{};
    QComboBox* PresetList = nullptr; // "ComboBox1"

    // "プリアンプ"
    QSlider* PreScrollBar = nullptr;
    QToolButton* SpeedLiveMute = nullptr;

    AudioRuntime& FRuntime;
    MixerControls& FControls;
    EqPresets FPresets;
    NameAsker FAskName;
};

} // namespace velmaru
