#pragma once

#include <cmath>
#include <cstdint>

// Level arithmetic shared by the mixer, the filters and the meters.
namespace velmaru::levels {

// Round to nearest, ties to even (the default floating-point rounding mode).
inline double roundEven(double v) {
    return std::rint(v);
}

// A sample value limited to the signed 16-bit range.
inline std::int16_t clampSample(double v) {
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(v);
}

// round-then-clamp, the one way every processed sample is written back.
inline std::int16_t toSample(double v) {
    if (std::isnan(v))
        return 0;
    return clampSample(roundEven(v));
}

// Meter reading in tenths of a decibel: 0 is full scale, -400 is -40 dB.
int meterReading(double peak);

// Control level laws; P is the control's integer position.
inline double barGain(int p) {
    return std::pow(10.0, -p / 200.0);
} // tenths of a dB
inline double preampGain(int p) {
    return std::pow(10.0, -p / 20.0);
} // whole dB
inline double masterGain(int p) {
    return std::pow(10.0, -p / 2000.0);
} // hundredths of a dB
inline double faderFraction(int p) {
    return -p / 1000.0;
} // faders -1000 ... 0

} // namespace velmaru::levels
