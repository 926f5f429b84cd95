#pragma once

#include "audio/graph/AudioSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>

namespace velmaru {

// The tool page's waveforms, in the order of its list.
enum class OscillatorWave { Sine, Triangle, Square, HalfWave, Round, WhiteNoise };

// What outlives each run of the oscillator: the page's frequency and volume, and the frame counter,
// which carries on where the last run stopped.
struct OscillatorControls {
    static constexpr double kDefaultHz = 440.0;

    std::atomic<double> frequencyHz{kDefaultHz};
    std::atomic<int> volume{50}; // 0 ... 100
    std::atomic<std::int64_t> waveTime{0};
};

// One waveform's value in -1 ... 1 at x = 2 pi * frequency * time.
double oscillatorWave(OscillatorWave wave, double frequency, double time, std::minstd_rand& noise);

// The test tone: 44,100 Hz stereo, the same value on both channels.
class OscillatorSource : public AudioSource {
public:
    OscillatorSource(std::shared_ptr<OscillatorControls> controls, OscillatorWave wave);

    AudioFormat format() const override { return {44100, 2}; }
    // Always fills every whole frame asked for.
    std::size_t read(std::uint8_t* out, std::size_t bytes) override;

private:
    std::shared_ptr<OscillatorControls> FControls;
    OscillatorWave FWave;
    std::minstd_rand FNoise;
};

} // namespace velmaru
