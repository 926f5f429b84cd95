#pragma once

#include <QString>

// The tool page's decibel converter: each box's text drives the other one.
namespace velmaru::decibel_text {

// 10^(dB/20) in the shortest general form of 15 significant digits; a text that is no number
// counts as 0 dB.
QString amplitudeForDecibels(const QString& decibels);

// 20 · log10(amplitude); a text that is no number counts as 1. An amplitude of 0 gives "-inf" and
// a negative one "nan", as the number formatter writes them.
QString decibelsForAmplitude(const QString& amplitude);

} // namespace velmaru::decibel_text
