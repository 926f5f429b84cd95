#include "audio/graph/Oscillator.h"

#include "core/Levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmaru {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double sign(double v) {
    return static_cast<double>((v > 0.0) - (v < 0.0));
}

} // namespace

double oscillatorWave(OscillatorWave wave, double frequency, double time, std::minstd_rand& noise) {
    const double x = 2.0 * std::numbers::pi * frequency * time;
    switch (wave) {
    case OscillatorWave::Sine:
        return std::sin(x);
    case OscillatorWave::Triangle:
        return std::asin(std::sin(x)) / kHalfPi;
    case OscillatorWave::Square:
        return sign(std::sin(x));
    case OscillatorWave::HalfWave:
        return std::abs(std::sin(x)) - 1.0;
    case OscillatorWave::Round: {
        const double arc = std::asin(std::cos(x));
        // Rounding can take the square a hair below zero at the edges.
        return sign(-std::sin(x)) * (2.0 / std::numbers::pi) *
               std::sqrt(std::max(0.0, kHalfPi * kHalfPi - arc * arc));
    }
    case OscillatorWave::WhiteNoise:
        return std::uniform_int_distribution<int>(-100000, 99999)(noise) / 100000.0;
    }
    return 0.0;
}

OscillatorSource::OscillatorSource(std::shared_ptr<OscillatorControls> controls, OscillatorWave wave)
    : FControls(std::move(controls)), FWave(wave), FNoise(std::random_device{}()) {}

std::size_t OscillatorSource::read(std::uint8_t* out, std::size_t bytes) {
    const double amplitude = FControls->volume.load(std::memory_order_relaxed) / 100.0;
    const double frequency = FControls->frequencyHz.load(std::memory_order_relaxed);
    std::int64_t waveTime = FControls->waveTime.load(std::memory_order_acquire);
    const std::size_t frames = bytes / 4;
    std::memset(out, 0, bytes);
    for (std::size_t f = 0; f < frames; ++f) {
        // Half the frequency at twice the time: the same tone, as the page always made it.
        const double v =
            oscillatorWave(FWave, frequency / 2.0, static_cast<double>(waveTime) / 44100.0 * 2.0, FNoise);
        const std::int16_t sample = levels::toSample(v * 32767.0 * amplitude);
        std::memcpy(out + 4 * f, &sample, sizeof sample);
        std::memcpy(out + 4 * f + 2, &sample, sizeof sample);
        ++waveTime;
    }
    FControls->waveTime.store(waveTime, std::memory_order_release);
    return frames * 4;
}

} // namespace velmaru
