#include "audio/effects/EffectChain.h"

#include <algorithm>
#include <atomic>

namespace velmaru {

EffectChain::EffectChain() : FCurrent(std::make_shared<const Snapshot>()) {}

EffectChain::~EffectChain() = default;

void EffectChain::attach(std::shared_ptr<AudioEffect> effect, int priority) {
    const std::lock_guard guard(FEditLock);
    Snapshot next = *FCurrent.load(std::memory_order_acquire);
    // After every entry of the same or a higher priority: equal priorities keep attach order.
    const auto place = std::find_if(next.begin(), next.end(),
                                    [priority](const Entry& entry) { return entry.priority < priority; });
    next.insert(place, Entry{std::move(effect), priority});
    publish(std::move(next));
}

bool EffectChain::detach(const AudioEffect* effect) {
    const std::lock_guard guard(FEditLock);
    Snapshot next = *FCurrent.load(std::memory_order_acquire);
    const auto removed =
        std::erase_if(next, [effect](const Entry& entry) { return entry.effect.get() == effect; });
    if (removed == 0)
        return false;
    publish(std::move(next));
    return true;
}

bool EffectChain::replace(const AudioEffect* attached, std::shared_ptr<AudioEffect> fresh) {
    const std::lock_guard guard(FEditLock);
    Snapshot next = *FCurrent.load(std::memory_order_acquire);
    const auto place = std::find_if(
        next.begin(), next.end(), [attached](const Entry& entry) { return entry.effect.get() == attached; });
    if (place == next.end())
        return false;
    place->effect = std::move(fresh);
    publish(std::move(next));
    return true;
}

std::size_t EffectChain::size() const {
    return FCurrent.load(std::memory_order_acquire)->size();
}

void EffectChain::publish(Snapshot next) {
    FRetired.push_back(
        FCurrent.exchange(std::make_shared<const Snapshot>(std::move(next)), std::memory_order_acq_rel));
    // A retired list nobody else holds can no longer be reached by the capture thread. Dropping the
    // last reference acquires the count the capture thread released, so its last use happens before
    // the free.
    std::erase_if(FRetired,
                  [](const std::shared_ptr<const Snapshot>& list) { return list.use_count() == 1; });
}

void EffectChain::process(std::int16_t* samples, std::size_t frames, int channels) const {
    const std::shared_ptr<const Snapshot> chain = FCurrent.load(std::memory_order_acquire);
    for (const Entry& entry : *chain)
        entry.effect->process(samples, frames, channels);
}

} // namespace velmaru
