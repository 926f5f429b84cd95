/*
 * Checks level arithmetic. The meter reading is in tenths of a dB relative to 32768: 16384 gives
 * -60.2, read as -60. roundEven rounds ties to even, and toSample clamps to the 16-bit range. The
 * expected gains match 10^(-x/2000) for masterGain and 10^(-x/200) for barGain.
 */
#include "core/Levels.h"

#include <gtest/gtest.h>

using namespace velmaru::levels;

TEST(Levels, MeterReadingInTenthsOfADecibel) {
    EXPECT_EQ(meterReading(32768), 0);
    EXPECT_EQ(meterReading(16384), -60);   // -6.02 dB
    EXPECT_EQ(meterReading(327.68), -400); // -40 dB
    EXPECT_LT(meterReading(0), -400);      // silence stays finite
}

TEST(Levels, RoundingTiesToEvenAndClamping) {
    EXPECT_EQ(roundEven(2.5), 2.0);
    EXPECT_EQ(roundEven(3.5), 4.0);
    EXPECT_EQ(roundEven(-2.5), -2.0);
    EXPECT_EQ(toSample(32767.4), 32767);
    EXPECT_EQ(toSample(40000.0), 32767);
    EXPECT_EQ(toSample(-40000.0), -32768);
    EXPECT_EQ(toSample(-0.5), 0);
}

TEST(Levels, ControlLaws) {
    EXPECT_NEAR(masterGain(600), 0.501, 0.001);
    EXPECT_NEAR(masterGain(2000), 0.1, 1e-12);
    EXPECT_NEAR(masterGain(-3000), 31.62, 0.01);
    EXPECT_NEAR(preampGain(-6) * faderFraction(-500), 0.998, 0.001);
    EXPECT_EQ(static_cast<int>(roundEven(barGain(200) * 32767)), 3277);
    EXPECT_EQ(static_cast<int>(roundEven(barGain(400) * 32767)), 328);
}
