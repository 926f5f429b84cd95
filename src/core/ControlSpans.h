#pragma once

#include <algorithm>
#include <limits>
#include <optional>

// The span of every control that shows a stored number, in the control's units. The pages build
// their sliders from these, and the settings table keeps what it reads from a file inside them, so
// the level arithmetic never sees a value no control can show.
namespace velmaru {

struct Span {
    int lowest = std::numeric_limits<int>::min();
    int highest = std::numeric_limits<int>::max();

    constexpr int clamp(int v) const { return std::clamp(v, lowest, highest); }
    constexpr std::optional<int> clamp(std::optional<int> v) const {
        return v ? std::optional<int>(clamp(*v)) : v;
    }
};

namespace spans {

constexpr Span masterVolume{-3000, 9000}; // hundredths of a dB, negated: +30 ... -90 dB
constexpr Span fader{-1000, 0};
constexpr Span preamp{-30, 90}; // whole dB, negated: +30 ... -90 dB
constexpr Span trim{-300, 300}; // tenths of a dB, negated: +30 ... -30 dB
constexpr Span monitorVolume{-5001, 0};
constexpr Span eqBand{-12, 12};      // dB, negated
constexpr Span threshold{0, 800};    // tenths of a dB below full scale
constexpr Span oggQuality{-10, 100}; // hundredths
constexpr Span metaSource{0, 5};
constexpr Span listRow{-1, std::numeric_limits<int>::max()}; // -1: nothing chosen
// Far beyond any screen, and far enough from the int limits that edges and sizes cannot overflow.
constexpr Span windowCoordinate{-1'000'000, 1'000'000};

} // namespace spans
} // namespace velmaru
