/*
 * Checks both decibel_text conversions on text, printed to 15 significant digits. The expected
 * values match amplitude = 10^(dB/20): 6 dB gives 10^0.3 ≈ 1.99526231496888, and -20 dB gives 0.1.
 * Unreadable or empty text gives the neutral 1 or 0.
 */
#include "core/DecibelText.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(DecibelText, ConvertsBothWaysWithFifteenDigits) {
    const struct {
        const char* decibels;
        const char* amplitude;
    } toAmplitude[] = {{"6", "1.99526231496888"}, {"0", "1"}, {"-20", "0.1"}, {"abc", "1"}, {"", "1"}};
    for (const auto& c : toAmplitude)
        EXPECT_EQ(decibel_text::amplitudeForDecibels(QString::fromLatin1(c.decibels)),
                  QString::fromLatin1(c.amplitude))
            << c.decibels;

    const struct {
        const char* amplitude;
        const char* decibels;
    } toDecibels[] = {
        {"0.5", "-6.02059991327962"}, {"1", "0"}, {"10", "20"}, {"x", "0"}, {"0", "-inf"}, {"-1", "nan"}};
    // Amplitude 0 gives "-inf" and a negative amplitude gives "nan", rather than a fallback value.
    for (const auto& c : toDecibels)
        EXPECT_EQ(decibel_text::decibelsForAmplitude(QString::fromLatin1(c.amplitude)),
                  QString::fromLatin1(c.decibels))
            << c.amplitude;
}
