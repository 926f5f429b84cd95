/*
 * Switches the live effects, the equalizer and the automatic gain control of one capture on and
 * off by attaching fresh instances to a shared EffectChain and handing each held pointer to
 * remove(). FEffects keeps one slot per LiveEffect, indexed by the enum's value, and a non-empty
 * slot is what effectOn() reports as on. FGains is kept even while the equalizer is off.
 */
#include "audio/LiveEffects.h"

#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/EchoEffect.h"
#include "audio/effects/GargleEffect.h"
#include "audio/effects/ReverbEffect.h"

namespace velmaru {

namespace {

constexpr int kPriority = 0;

// Each call builds a new instance with default parameters; a value outside the five cases yields
// null.
std::shared_ptr<AudioEffect> makeEffect(LiveEffect effect) {
    switch (effect) {
    case LiveEffect::Chorus:
        return std::make_shared<ChorusEffect>();
    case LiveEffect::Distortion:
        return std::make_shared<DistortionEffect>();
    case LiveEffect::Echo:
        return std::make_shared<EchoEffect>();
    case LiveEffect::Gargle:
        return std::make_shared<GargleEffect>();
    case LiveEffect::Reverb:
        return std::make_shared<ReverbEffect>();
    }
    return nullptr;
}

std::size_t indexOf(LiveEffect effect) {
    return static_cast<std::size_t>(effect);
}

} // namespace

LiveEffects::LiveEffects(std::shared_ptr<EffectChain> chain) : FChain(std::move(chain)) {}

LiveEffects::~LiveEffects() {
    // The chain may outlive this object (the capture holds it too): nothing switched on here stays.
    for (std::shared_ptr<AudioEffect>& effect : FEffects)
        remove(effect);
    remove(FEqualizer);
    remove(FAgc);
}

void LiveEffects::setEffect(LiveEffect effect, bool on) {
    // at() throws std::out_of_range when the enum's value is past the end of FEffects.
    std::shared_ptr<AudioEffect>& attached = FEffects.at(indexOf(effect));
    if (!on) {
        remove(attached);
    } else if (!attached) {
        attached = makeEffect(effect);
        // Every entry here shares priority 0, so the chain runs them in the order they were
        // switched on.
        FChain->attach(attached, kPriority);
    }
}

bool LiveEffects::effectOn(LiveEffect effect) const {
    return FEffects.at(indexOf(effect)) != nullptr;
}

void LiveEffects::setEqualizer(bool on) {
    if (!on) {
        remove(FEqualizer);
    } else if (!FEqualizer) {
        FEqualizer = std::make_shared<EqualizerEffect>(FGains);
        FChain->attach(FEqualizer, kPriority);
    }
}

void LiveEffects::setEqualizerGains(const EqualizerEffect::Gains& gainsDb) {
    // Stored even while the equalizer is off, so a later switch-on or restart builds it with these
    // gains.
    FGains = gainsDb;
    if (FEqualizer)
        FEqualizer->setGains(gainsDb);
}

void LiveEffects::setAgc(bool on) {
    if (!on) {
        remove(FAgc);
    } else if (!FAgc) {
        // Its defaults are the live input's: a peak of -3 dB, 10 % a second, from unity, after 1 s.
        FAgc = std::make_shared<DynamicAmpEffect>();
        FChain->attach(FAgc, kPriority);
    }
}

void LiveEffects::captureRestarted() {
    for (std::shared_ptr<AudioEffect>& effect : FEffects)
        remove(effect);
    remove(FAgc);
    // Only the equalizer comes back: setEqualizer(true) builds a fresh one from FGains when
    // FEqualizer is empty at that point.
    if (FEqualizer) {
        remove(FEqualizer);
        setEqualizer(true);
    }
}

} // namespace velmaru
