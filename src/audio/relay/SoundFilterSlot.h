#pragma once

#include "audio/relay/IIRFilter.h"
#include "audio/relay/RelayUseCount.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmaru {

// The encoder's band limit as the relay thread runs it. The main thread builds a new filter aside
// and publishes it with one atomic exchange; the filter it replaces is freed only when the relay
// thread can no longer hold it (RelayUseCount). No lock on the sound path.
class SoundFilterSlot {
public:
    // `userWait` bounds how long a publication waits for the relay thread to leave the filter it
    // replaces; a block's filtering takes well under a millisecond.
    explicit SoundFilterSlot(std::chrono::milliseconds userWait = std::chrono::seconds(1));
    // The relay thread must no longer run process() on this slot.
    ~SoundFilterSlot();
    SoundFilterSlot(const SoundFilterSlot&) = delete;
    SoundFilterSlot& operator=(const SoundFilterSlot&) = delete;

    // Main thread. A filter designed for the encoder's output rate (designSoundFilter), or none
    // (nullptr): the mix passes unchanged.
    void publish(std::unique_ptr<TIIRCascader> filter);
    void design(int outputRateHz); // publish(a new filter designed for this rate)
    void clear();                  // publish(nullptr)
    bool active() const;

    // Relay thread: filters `frames` interleaved stereo frames in place with the current filter.
    void process(std::int16_t* samples, std::size_t frames);

private:
    const std::chrono::milliseconds FUserWait;
    std::atomic<TIIRCascader*> FCurrent{nullptr};
    RelayUseCount FUses;
    // Replaced filters the relay thread might still have held when the wait ran out; freed once a
    // later wait sees the slot empty of users.
    std::vector<std::unique_ptr<TIIRCascader>> FRetired;
};

} // namespace velmaru
