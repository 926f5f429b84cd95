#include "core/DecibelText.h"

#include <cmath>

namespace velmaru::decibel_text {
namespace {

double numberOr(const QString& text, double fallback) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

QString shortest(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

QString amplitudeForDecibels(const QString& decibels) {
    return shortest(std::pow(10.0, numberOr(decibels, 0.0) / 20.0));
}

QString decibelsForAmplitude(const QString& amplitude) {
    return shortest(20.0 * std::log10(numberOr(amplitude, 1.0)));
}

} // namespace velmaru::decibel_text
