#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmaru {

// A sound effect run in place on every captured block.
class AudioEffect {
public:
    virtual ~AudioEffect() = default;

    // Runs on the capture thread: interleaved samples, `frames` frames of `channels` each.
    virtual void process(std::int16_t* samples, std::size_t frames, int channels) = 0;
};

// The effects of one capture, in priority order (higher first; equal priorities in attach order).
// Edits happen on other threads while the capture thread runs the chain: every edit publishes a
// fresh immutable list, so the capture thread never waits on an edit, and a list it still runs is
// released later by an editing thread, never by the capture thread.
class EffectChain {
public:
    EffectChain();
    ~EffectChain();
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    void attach(std::shared_ptr<AudioEffect> effect, int priority);
    // Returns false when the effect was not attached. The effect may still finish the block it
    // is working on; the chain keeps it alive until then.
    bool detach(const AudioEffect* effect);
    // Puts `fresh` in the place of `attached`, with its priority, in one edit: a block runs through
    // one of the two, never neither. Returns false when `attached` was not attached. The old effect
    // may still finish its block, as after detach().
    bool replace(const AudioEffect* attached, std::shared_ptr<AudioEffect> fresh);
    std::size_t size() const;

    // The capture thread's side.
    void process(std::int16_t* samples, std::size_t frames, int channels) const;

private:
    struct Entry {
        std::shared_ptr<AudioEffect> effect;
        int priority = 0;
    };
    using Snapshot = std::vector<Entry>;

    // Called with FEditLock held.
    void publish(Snapshot next);

    std::atomic<std::shared_ptr<const Snapshot>> FCurrent;
    // Serialises editors only; the capture thread never takes it.
    mutable std::mutex FEditLock;
    // Replaced lists the capture thread may still be running.
    std::vector<std::shared_ptr<const Snapshot>> FRetired;
};

} // namespace velmaru
