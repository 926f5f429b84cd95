#pragma once

#include "audio/effects/DynamicAmpEffect.h"
#include "audio/effects/EffectChain.h"
#include "audio/effects/EqualizerEffect.h"

#include <array>
#include <memory>

namespace velmaru {

enum class LiveEffect { Chorus, Distortion, Echo, Gargle, Reverb };

// What the pages switch on the live input: the five effects, the equalizer and the automatic gain
// control, each attached to the capture's chain with priority 0 while it is on. Main thread.
class LiveEffects {
public:
    static constexpr std::size_t kEffects = 5;

    explicit LiveEffects(std::shared_ptr<EffectChain> chain);
    ~LiveEffects();
    LiveEffects(const LiveEffects&) = delete;
    LiveEffects& operator=(const LiveEffects&) = delete;

    // Switching on attaches a fresh effect with its default parameters; both ways are idempotent.
    void setEffect(LiveEffect effect, bool on);
    bool effectOn(LiveEffect effect) const;

    void setEqualizer(bool on);
    // Kept while the equalizer is off and applied when it comes on.
    void setEqualizerGains(const EqualizerEffect::Gains& gainsDb);
    bool equalizerOn() const { return FEqualizer != nullptr; }

    void setAgc(bool on);
    bool agcOn() const { return FAgc != nullptr; }

    // The capture moved to another device: everything that is on starts afresh on it, each in its
    // place in the chain, so that it sounds as before and as the pages show it.
    void captureRestarted();

private:
    // Attaches a new effect made by `make` unless one is attached.
    template <class Effect, class Make> void add(std::shared_ptr<Effect>& attached, Make make);
    // Detaches the effect (when there is one) and forgets it.
    template <class Effect> void remove(std::shared_ptr<Effect>& attached);
    // Puts a new effect made by `make` in the place of the attached one, when there is one.
    template <class Effect, class Make> void renew(std::shared_ptr<Effect>& attached, Make make);
    std::shared_ptr<EqualizerEffect> makeEqualizer() const;

    std::shared_ptr<EffectChain> FChain;
    std::array<std::shared_ptr<AudioEffect>, kEffects> FEffects;
    std::shared_ptr<EqualizerEffect> FEqualizer;
    EqualizerEffect::Gains FGains{};
    std::shared_ptr<DynamicAmpEffect> FAgc;
};

} // namespace velmaru
