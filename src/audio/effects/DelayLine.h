#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace velmaru::effects {

// A circular sample memory sized once, so reading and writing never allocate.
class DelayLine {
public:
    // Holds at least `longestDelay` + 1 samples (a power of two, so wrapping is a mask).
    explicit DelayLine(std::size_t longestDelay) {
        std::size_t capacity = 1;
        while (capacity <= longestDelay + 1)
            capacity *= 2;
        FBuffer.assign(capacity, 0.0);
        FMask = capacity - 1;
    }

    void push(double sample) {
        FBuffer[FWrite] = sample;
        FWrite = (FWrite + 1) & FMask;
    }
    // The sample pushed `delay` pushes ago (1 = the last one).
    double at(std::size_t delay) const { return FBuffer[(FWrite - delay) & FMask]; }
    // Between two stored samples, for delays that sweep (delay >= 1).
    double interpolated(double delay) const {
        const double whole = std::floor(delay);
        const double part = delay - whole;
        const auto near = static_cast<std::size_t>(whole);
        return at(near) + part * (at(near + 1) - at(near));
    }

private:
    std::vector<double> FBuffer;
    std::size_t FMask = 0;
    std::size_t FWrite = 0;
};

} // namespace velmaru::effects
