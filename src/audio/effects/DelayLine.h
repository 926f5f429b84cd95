#pragma once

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
        // Truncation is the floor here (delays are positive) and, unlike std::floor without
        // SSE4.1, a single instruction.
        const auto near = static_cast<std::size_t>(delay);
        const double part = delay - static_cast<double>(near);
        return at(near) + part * (at(near + 1) - at(near));
    }

private:
    std::vector<double> FBuffer;
    std::size_t FMask = 0;
    std::size_t FWrite = 0;
};

// Lines that all move on together (a reverb's combs): one write position for all of them, so a
// sample costs one index update instead of one per line.
template <std::size_t Lines> class DelayBank {
public:
    explicit DelayBank(std::size_t longestDelay) {
        while (FCapacity <= longestDelay + 1)
            FCapacity *= 2;
        FStride = FCapacity + kStagger;
        FBuffer.assign(Lines * FStride, 0.0);
    }

    // The sample stored in `line` `delay` samples ago (1 = before the last advance()).
    double at(std::size_t line, std::size_t delay) const {
        return FBuffer[line * FStride + ((FWrite - delay) & (FCapacity - 1))];
    }
    void store(std::size_t line, double sample) { FBuffer[line * FStride + FWrite] = sample; }
    void advance() { FWrite = (FWrite + 1) & (FCapacity - 1); }

private:
    // Lines a power of two apart would put every line's write position into the same cache set,
    // and the lines would evict each other at every sample: each line starts a few cache lines
    // further on.
    static constexpr std::size_t kStagger = 24;

    std::size_t FCapacity = 1;
    std::size_t FStride = 1;
    std::vector<double> FBuffer;
    std::size_t FWrite = 0;
};

} // namespace velmaru::effects
