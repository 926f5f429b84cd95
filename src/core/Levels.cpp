#include "core/Levels.h"

namespace velmaru::levels {

int meterReading(double peak) {
    // The tiny offset keeps log10 finite for silence.
    return static_cast<int>(roundEven(200.0 * std::log10(peak / 32768.0 + 1e-300)));
}

} // namespace velmaru::levels
