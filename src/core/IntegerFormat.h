#pragma once

#include <QString>

#include <initializer_list>

namespace velmaru {

// Fills a catalogue format with integers: "%d", "%5d" and "%02d" take the next value, "%%" is a
// percent sign. Nothing else is a conversion, so a catalogue text can never read what it was not
// given; a conversion without a value left becomes empty.
QString formatIntegers(const QString& format, std::initializer_list<qint64> values);

} // namespace velmaru
