/*
 * Swaps the relay thread's band-limit filter without a lock: publish exchanges the pointer, then
 * waits on the use count before freeing the old filter, and process counts itself in before
 * loading the pointer, so a replaced filter outlives any block still running it.
 */
#include "audio/relay/SoundFilterSlot.h"

namespace velmaru {

SoundFilterSlot::SoundFilterSlot(std::chrono::milliseconds userWait) : FUserWait(userWait) {}

SoundFilterSlot::~SoundFilterSlot() {
    // Takes ownership of the current filter so it is freed here; retired filters go with FRetired.
    const std::unique_ptr<TIIRCascader> current(FCurrent.load(std::memory_order_acquire));
}

void SoundFilterSlot::publish(std::unique_ptr<TIIRCascader> filter) {
    std::unique_ptr<TIIRCascader> replaced(FCurrent.exchange(filter.release(), std::memory_order_seq_cst));
    if (FUses.waitUntilUnused(FUserWait)) {
        // No use is under way, so filters kept after earlier timed-out waits can be freed as well.
        FRetired.clear();
        return;
    }
    // The relay thread may still be inside the replaced filter: keep it rather than free it under it.
    if (replaced)
        FRetired.push_back(std::move(replaced));
}

void SoundFilterSlot::design(int outputRateHz) {
    auto filter = std::make_unique<TIIRCascader>(makeSoundFilter());
    designSoundFilter(*filter, outputRateHz);
    publish(std::move(filter));
}

void SoundFilterSlot::clear() {
    publish(nullptr);
}

bool SoundFilterSlot::active() const {
    return FCurrent.load(std::memory_order_acquire) != nullptr;
}

void SoundFilterSlot::process(std::int16_t* samples, std::size_t frames) {
    const auto use = FUses.enter();
    if (TIIRCascader* filter = FCurrent.load(std::memory_order_seq_cst))
        filter->Processing(samples, frames);
}

} // namespace velmaru
