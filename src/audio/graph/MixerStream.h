#pragma once

#include "audio/graph/AudioSource.h"
#include "audio/graph/BoundedQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmaru {

// A decoding pull mixer: sums any number of sources of any format into the broadcast format
// (44,100 Hz stereo s16), converting each on the fly.
//
// Threads: one thread reads (the relay thread); addSource/removeSource may be called from any
// other thread meanwhile. The reader never takes a lock: a change publishes a new immutable list
// of sources, which the reader picks up at the start of its next read(). Changes made while
// nobody reads are never lost or blocked: only the latest list waits. Once removeSource() has
// returned, the next read() no longer touches that source; a read already running may finish
// with it, which is safe because the mixer shares its ownership. Lists the reader has left are
// released by the next addSource/removeSource call (or the mixer's destructor), so a source's
// destructor never runs on the reading thread.
class MixerStream : public AudioSource {
public:
    MixerStream();
    ~MixerStream() override;
    MixerStream(const MixerStream&) = delete;
    MixerStream& operator=(const MixerStream&) = delete;

    AudioFormat format() const override { return {}; }

    // With at least one source: fills and returns exactly `bytes` (whole frames). A source that has
    // run dry or ended contributes silence for what it lacks; sums are clipped to the s16 range.
    // With no source: returns 0 and leaves `out` untouched (the caller holds silence already).
    // Buffers grow on the first reads only; later reads of the same size allocate nothing.
    std::size_t read(std::uint8_t* out, std::size_t bytes) override;

    // False when the source is mixed already or its format cannot be converted.
    bool addSource(std::shared_ptr<AudioSource> source);
    // False when the source is not mixed. An ended source stays mixed (silent) until removed.
    bool removeSource(const AudioSource* source);

    // Sources in the latest list; may be a change ahead of the reader.
    std::size_t sourceCount() const { return FCount.load(std::memory_order_acquire); }

private:
    class Channel;
    using Snapshot = std::vector<std::shared_ptr<Channel>>;

    void publish();
    void takeLatestSnapshot();

    // Serialises changers only; the reader never takes it.
    std::mutex FChangeMutex;
    Snapshot FSources; // the changers' list, under FChangeMutex
    std::atomic<std::size_t> FCount{0};
    // The newest list not yet taken by the reader (owned; nullptr when none).
    std::atomic<Snapshot*> FPending{nullptr};
    // Lists the reader has left, for a changer to release. A changer empties it before each
    // publication, so at most two or three ever wait here.
    BoundedQueue<std::unique_ptr<Snapshot>, 8> FRetired;

    // Reader's own.
    std::unique_ptr<Snapshot> FCurrent;
    std::vector<std::int32_t> FSum;
};

} // namespace velmaru
