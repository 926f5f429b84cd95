#include "audio/effects/LiveEffects.h"

#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/EchoEffect.h"
#include "audio/effects/GargleEffect.h"
#include "audio/effects/ReverbEffect.h"

namespace velmaru {

namespace {

constexpr int kPriority = 0;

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

std::shared_ptr<DynamicAmpEffect> makeAgc() {
    // Its defaults are the live input's: a peak of -3 dB, 10 % a second, from unity, after 1 s.
    return std::make_shared<DynamicAmpEffect>();
}

} // namespace

template <class Effect, class Make> void LiveEffects::add(std::shared_ptr<Effect>& attached, Make make) {
    if (attached)
        return;
    attached = make();
    FChain->attach(attached, kPriority);
}

template <class Effect> void LiveEffects::remove(std::shared_ptr<Effect>& attached) {
    if (attached)
        FChain->detach(attached.get());
    attached.reset();
}

template <class Effect, class Make> void LiveEffects::renew(std::shared_ptr<Effect>& attached, Make make) {
    if (!attached)
        return;
    std::shared_ptr<Effect> fresh = make();
    FChain->replace(attached.get(), fresh);
    attached = std::move(fresh);
}

std::shared_ptr<EqualizerEffect> LiveEffects::makeEqualizer() const {
    return std::make_shared<EqualizerEffect>(FGains);
}

LiveEffects::LiveEffects(std::shared_ptr<EffectChain> chain) : FChain(std::move(chain)) {}

LiveEffects::~LiveEffects() {
    // The chain may outlive this object (the capture holds it too): nothing switched on here stays.
    for (std::shared_ptr<AudioEffect>& effect : FEffects)
        remove(effect);
    remove(FEqualizer);
    remove(FAgc);
}

void LiveEffects::setEffect(LiveEffect effect, bool on) {
    std::shared_ptr<AudioEffect>& attached = FEffects.at(indexOf(effect));
    if (on)
        add(attached, [effect] { return makeEffect(effect); });
    else
        remove(attached);
}

bool LiveEffects::effectOn(LiveEffect effect) const {
    return FEffects.at(indexOf(effect)) != nullptr;
}

void LiveEffects::setEqualizer(bool on) {
    if (on)
        add(FEqualizer, [this] { return makeEqualizer(); });
    else
        remove(FEqualizer);
}

void LiveEffects::setEqualizerGains(const EqualizerEffect::Gains& gainsDb) {
    FGains = gainsDb;
    if (FEqualizer)
        FEqualizer->setGains(gainsDb);
}

void LiveEffects::setAgc(bool on) {
    if (on)
        add(FAgc, makeAgc);
    else
        remove(FAgc);
}

// A fresh effect carries nothing of the old device (delay lines, gain); taking the old one's place
// keeps the order the effects were switched on in.
void LiveEffects::captureRestarted() {
    for (std::size_t i = 0; i < FEffects.size(); ++i)
        renew(FEffects[i], [i] { return makeEffect(static_cast<LiveEffect>(i)); });
    renew(FEqualizer, [this] { return makeEqualizer(); });
    renew(FAgc, makeAgc);
}

} // namespace velmaru
