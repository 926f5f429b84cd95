#pragma once

#include <cstddef>
#include <cstdint>

namespace velmaru {

// Sample format of a stream: always interleaved signed 16-bit little-endian, at this rate and
// channel count.
struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;

    int bytesPerFrame() const { return channels * 2; }
    bool operator==(const AudioFormat&) const = default;
};

// Anything that yields sound when pulled: push streams, decoded files, mixers, tone generators.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual AudioFormat format() const = 0;
    // Copies up to `bytes` (whole frames) of sound in its own format into `out` and returns how
    // many bytes it delivered; fewer (or 0) when no more is available right now.
    virtual std::size_t read(std::uint8_t* out, std::size_t bytes) = 0;
    // True once no more sound will ever come (a file read to its end).
    virtual bool ended() const { return false; }

    // A source that runs dry between pushes has a readiness signal: a file descriptor that becomes
    // readable once sound arrives after wantData(). -1 for sources that always have sound.
    virtual int dataSignal() const { return -1; }
    virtual void wantData() {}
};

} // namespace velmaru
