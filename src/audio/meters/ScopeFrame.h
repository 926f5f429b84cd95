#pragma once

#include "audio/meters/WaveFFT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmaru {

inline constexpr std::size_t ScopeFrames = 4096;
inline constexpr std::size_t ScopeBins = ScopeFrames / 2;

// One picture's worth of sound for the scope page, handed from the meter thread to the main
// thread as a self-contained value: the samples and, when the page wants them, their spectra.
struct ScopeFrame {
    // Interleaved left, right.
    std::array<std::int16_t, ScopeFrames * 2> samples{};
    // Set by ScopeAnalyser::analyse; the arrays below are meaningless without it.
    bool hasSpectra = false;
    std::array<double, ScopeBins> binFrequency{}; // Hz
    std::array<double, ScopeBins> leftPower{};
    std::array<double, ScopeBins> rightPower{};

    std::int16_t left(std::size_t frame) const { return samples[2 * frame]; }
    std::int16_t right(std::size_t frame) const { return samples[2 * frame + 1]; }
};

// The scope's two transforms, owned by the meter thread so the main thread only draws.
class ScopeAnalyser {
public:
    // Makes the FFTW plans, so analyse never allocates.
    ScopeAnalyser();

    // Fills the frame's spectra from its samples.
    void analyse(ScopeFrame& frame);

private:
    void transform(TWaveFFT& fft, const ScopeFrame& frame, std::size_t channel,
                   std::array<double, ScopeBins>& power);

    TWaveFFT FLeftFFT;  // "WaveFFT1"
    TWaveFFT FRightFFT; // "WaveFFT2"
    std::vector<double> FChannel;
};

} // namespace velmaru
