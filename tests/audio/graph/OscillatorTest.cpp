/*
 * Checks OscillatorSource, which writes 16-bit stereo frames with the same value on both channels.
 * It takes the frequency, volume and frame counter from a shared OscillatorControls and advances
 * that counter by the frames it writes. The tests compare single frames of each waveform with
 * exact values and time the square wave's flips. They also show that a new source on the same
 * controls continues where the last one stopped, and that white noise fills the range.
 */
#include "audio/graph/Oscillator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace velmaru;

namespace {

// Frames [waveTime, waveTime + frames) of a fresh source on these controls.
std::vector<std::int16_t> readFrames(const std::shared_ptr<OscillatorControls>& controls, OscillatorWave wave,
                                     std::size_t frames) {
    OscillatorSource source(controls, wave);
    std::vector<std::uint8_t> bytes(frames * 4 + 2, 0xAB); // an odd tail that is not a whole frame
    // Only whole 4-byte frames are written and counted, so the two extra bytes are left out of the
    // result.
    EXPECT_EQ(source.read(bytes.data(), bytes.size()), frames * 4);
    std::vector<std::int16_t> samples(frames * 2);
    // Copies only the whole frames; the tail bytes keep their 0xAB fill and are discarded.
    std::memcpy(samples.data(), bytes.data(), frames * 4);
    return samples;
}

std::shared_ptr<OscillatorControls> controlsAt(double hz, int volume, std::int64_t waveTime) {
    auto controls = std::make_shared<OscillatorControls>();
    controls->frequencyHz = hz;
    controls->volume = volume;
    controls->waveTime = waveTime;
    return controls;
}

} // namespace

TEST(OscillatorSource, EachWaveformAtKnownFrames) {
    struct Case {
        OscillatorWave wave;
        double hz; // 11025 Hz: a quarter cycle per frame; 7350 Hz: a sixth
        int volume;
        std::int64_t waveTime;
        std::int16_t sample;
    };
    // At 44100 frames a second, full volume scales to 32767. For example, the sine at 7350 Hz,
    // frame 1, is 32767 · sin 60° ≈ 28377, and volume 50 gives 16383.5, rounded to 16384.
    const Case cases[] = {
        {OscillatorWave::Sine, 11025, 100, 1, 32767},
        {OscillatorWave::Sine, 11025, 100, 3, -32767},
        {OscillatorWave::Sine, 7350, 100, 1, 28377},
        {OscillatorWave::Sine, 11025, 50, 1, 16384},
        {OscillatorWave::Triangle, 7350, 100, 1, 21845},
        {OscillatorWave::Triangle, 7350, 100, 2, 21845},
        {OscillatorWave::Triangle, 11025, 100, 3, -32767},
        {OscillatorWave::Square, 7350, 100, 1, 32767},
        {OscillatorWave::Square, 7350, 100, 4, -32767},
        {OscillatorWave::Square, 7350, 100, 0, 0},
        {OscillatorWave::HalfWave, 7350, 100, 1, -4390},
        {OscillatorWave::HalfWave, 11025, 100, 1, 0},
        {OscillatorWave::HalfWave, 7350, 100, 0, -32767},
        {OscillatorWave::Round, 7350, 100, 1, -30893},
        {OscillatorWave::Round, 7350, 100, 4, 30893},
        {OscillatorWave::Round, 11025, 100, 1, -32767},
        {OscillatorWave::Sine, 11025, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const auto samples = readFrames(controlsAt(c.hz, c.volume, c.waveTime), c.wave, 1);
        EXPECT_EQ(samples[0], c.sample) << static_cast<int>(c.wave) << " at " << c.waveTime;
        EXPECT_EQ(samples[1], c.sample) << "both channels";
    }
}

TEST(OscillatorSource, SquareAt440HzFullVolumeAlternatesBetweenFullScaleValues) {
    // Starts at frame 1 because the square wave's frame 0 is 0, as a case above shows. From there
    // every frame must be full scale.
    const auto samples = readFrames(controlsAt(440, 100, 1), OscillatorWave::Square, 2204);
    int flips = 0;
    std::size_t run = 0;
    for (std::size_t f = 0; f < 2204; ++f) {
        ASSERT_TRUE(samples[2 * f] == 32767 || samples[2 * f] == -32767) << f;
        ++run;
        if (f > 0 && samples[2 * f] != samples[2 * f - 2]) {
            ++flips;
            // A half cycle at 440 Hz is about 50.1 frames, so no run between flips may be shorter
            // than 50.
            EXPECT_GE(run, 50u) << f;
            run = 1;
        }
    }
    EXPECT_EQ(samples[0], 32767);
    EXPECT_EQ(flips, 43); // 22 cycles in 2205 frames
}

TEST(OscillatorSource, FrameCounterCarriesOnAcrossRuns) {
    // Two sources reading 1000 frames each on one set of controls must produce the same sound as
    // one fresh 2000-frame read.
    const auto controls = controlsAt(440, 80, 0);
    const auto first = readFrames(controls, OscillatorWave::Triangle, 1000);
    EXPECT_EQ(controls->waveTime.load(), 1000);
    const auto second = readFrames(controls, OscillatorWave::Triangle, 1000);
    EXPECT_EQ(controls->waveTime.load(), 2000);

    const auto whole = readFrames(controlsAt(440, 80, 0), OscillatorWave::Triangle, 2000);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin()));
    // whole holds two samples per frame, so frame 1000 starts at sample 2000.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), whole.begin() + 2000));
}

TEST(OscillatorSource, WhiteNoiseSpreadsOverTheWholeRange) {
    const auto samples = readFrames(controlsAt(440, 100, 0), OscillatorWave::WhiteNoise, 44100);
    double sum = 0.0;
    int low = 0, high = 0;
    for (std::size_t f = 0; f < 44100; ++f) {
        ASSERT_EQ(samples[2 * f], samples[2 * f + 1]);
        sum += samples[2 * f];
        low = std::min<int>(low, samples[2 * f]);
        high = std::max<int>(high, samples[2 * f]);
    }
    // Over one second, the mean must be within 500 of zero and the extremes must pass ±32000.
    EXPECT_NEAR(sum / 44100.0, 0.0, 500.0);
    EXPECT_LT(low, -32000);
    EXPECT_GT(high, 32000);
}
