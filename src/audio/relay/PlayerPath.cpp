/*
 * Forwards the internal player's requests: sources go to the graph's player mixer, while playing
 * and pre-buffer requests are stored in the relay mixer's atomics for its next block.
 */
#include "audio/relay/PlayerPath.h"

#include "audio/graph/MixerStream.h"
#include "audio/relay/RelayMixer.h"

namespace velmaru {

bool RelayPlayerPath::attach(std::shared_ptr<AudioSource> source) {
    return FMixer && FMixer->addSource(std::move(source));
}

void RelayPlayerPath::detach(const AudioSource* source) {
    if (FMixer)
        FMixer->removeSource(source);
}

void RelayPlayerPath::setPlaying(bool playing) {
    if (FRelay)
        FRelay->PlayerPlaying.store(playing);
}

void RelayPlayerPath::requestPreBuffer() {
    if (FRelay)
        FRelay->PreBufferRequested.store(true);
}

void RelayPlayerPath::close() {
    // Playing is cleared before the pointers go null, so the relay thread stops pushing monitor
    // copies.
    if (FRelay)
        FRelay->PlayerPlaying.store(false);
    FMixer = nullptr;
    FRelay = nullptr;
}

} // namespace velmaru
