#pragma once

#include "audio/graph/AudioSource.h"

#include <memory>

namespace velmaru {

class MixerStream;
class TRelayMixer;

// The internal player's way into the sound path, and all it sees of it: its mixer, whether its
// monitor copy reaches the DJ's output, and the pre-buffer. Main thread only; the relay thread
// takes the requests at its next block.
class PlayerPath {
public:
    virtual ~PlayerPath() = default;

    // Mixes `source` into the player's channel. False when it cannot (no sound path, a format the
    // mixer cannot convert) or it is mixed already.
    virtual bool attach(std::shared_ptr<AudioSource> source) = 0;
    // Once this returns, the relay thread's next block no longer reads `source`.
    virtual void detach(const AudioSource* source) = 0;
    // While set, the relay thread pushes the player's monitor copy to the DJ's output.
    virtual void setPlaying(bool playing) = 0;
    // At its next block the relay thread takes the player's first 16,000 bytes for the monitor
    // alone: a cushion ahead of the per-block pushes, never heard in the broadcast.
    virtual void requestPreBuffer() = 0;
};

// The path over the relay mixer and the graph's player mixer. After close() (the graph is going)
// every call does nothing.
class RelayPlayerPath final : public PlayerPath {
public:
    RelayPlayerPath(MixerStream& mixer, TRelayMixer& relay) : FMixer(&mixer), FRelay(&relay) {}

    bool attach(std::shared_ptr<AudioSource> source) override;
    void detach(const AudioSource* source) override;
    void setPlaying(bool playing) override;
    void requestPreBuffer() override;
    void close();

private:
    MixerStream* FMixer;
    TRelayMixer* FRelay;
};

} // namespace velmaru
