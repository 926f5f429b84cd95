#pragma once

#include <cmath>
#include <numbers>

namespace velmaru::effects {

// A sine and cosine pair turned by a fixed angle every sample: the chorus sweeps its delay without
// a sine call per sample. The length drifts by rounding, so it is put back to 1 once per block.
class QuadratureLfo {
public:
    QuadratureLfo(double hz, double sampleRate)
        : FStepCos(std::cos(2.0 * std::numbers::pi * hz / sampleRate)),
          FStepSin(std::sin(2.0 * std::numbers::pi * hz / sampleRate)) {}

    double sine() const { return FSin; }
    double cosine() const { return FCos; }
    void advance() {
        const double s = FSin * FStepCos + FCos * FStepSin;
        FCos = FCos * FStepCos - FSin * FStepSin;
        FSin = s;
    }
    void renormalise() {
        const double length = std::hypot(FSin, FCos);
        FSin /= length;
        FCos /= length;
    }

private:
    double FStepCos, FStepSin;
    double FSin = 0.0, FCos = 1.0;
};

} // namespace velmaru::effects
