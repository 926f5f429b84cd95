/*
 * Designs Butterworth second-order low- and high-pass sections by the prewarped bilinear transform
 * and runs them in place over interleaved 16-bit stereo. A section's Ready() computes coefficients
 * normalised by a0 and seeds a NaN input history; Processing() carries that history across blocks.
 * A cascade rebuilds identical ready sections and runs them one after another. The factories give
 * a ready subsonic high-pass and a sound low-pass whose corner is set later by designSoundFilter.
 */
#include "audio/relay/IIRFilter.h"

#include "core/AudioBlock.h"
#include "core/Levels.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace velmaru {

namespace {

// Maps 16-bit samples onto about -1 ... 1: -32768 becomes -1.0.
constexpr double kFullScale = 32768.0;
constexpr double kPi = std::numbers::pi;
constexpr double kQ = 1.0 / std::numbers::sqrt2;

// 60 Hz as a fraction of the sampling rate: 60 / 44100 ≈ 0.00136.
constexpr double kSubsonicCorner = 60.0 / audio_block::kSampleRate;
constexpr std::uint32_t kSubsonicSections = 6;
// Only a placeholder: makeSoundFilter never calls Ready with it, so no section is ever designed
// from it.
constexpr double kUnsetCorner = -1.0;
constexpr std::uint32_t kSoundSections = 4;
// The band limit sits a little below the encoder's Nyquist frequency.
constexpr double kSoundCornerDivisor = 2.6;

} // namespace

void TIIRFilter::Ready() {
    // With K = tan(pi fc), twoPiF is K; fc = 0.25 gives K = 1 and f = 1 / (2 pi) ≈ 0.159.
    const double f = std::tan(kPi * Ffc1) / (2.0 * kPi); // prewarped for the bilinear transform
    const double twoPiF = 2.0 * kPi * f;
    const double fourPi2F2 = 4.0 * kPi * kPi * f * f;
    const double eightPi2F2 = 2.0 * fourPi2F2;
    FA0 = 1.0 + twoPiF / kQ + fourPi2F2;
    // a0 stays unnormalised; the others are divided by it so the difference equation runs with a0
    // = 1.
    FA1 = (eightPi2F2 - 2.0) / FA0;
    FA2 = (1.0 - twoPiF / kQ + fourPi2F2) / FA0;
    if (FFilterType == TIIRFilterType::iftLPF) {
        // Gains sum to 4K^2 / a0, the same as 1 + a1 + a2, so the low-pass passes DC at gain 1;
        // the high-pass likewise gives gain 1 at Nyquist.
        FB0 = fourPi2F2 / FA0;
        FB1 = eightPi2F2 / FA0;
        FB2 = fourPi2F2 / FA0;
    } else {
        FB0 = 1.0 / FA0;
        FB1 = -2.0 / FA0;
        FB2 = 1.0 / FA0;
    }
    // Inputs start as NaN and outputs as 0, so the first two frames come out silent.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (ChannelHistory& h : FHistory)
        h = ChannelHistory{nan, nan, nan, 0.0, 0.0};
}

void TIIRFilter::Processing(std::int16_t* pData, std::size_t frames) {
    // Copied in and out once per block rather than reached through this for every sample.
    ChannelHistory left = FHistory[0];
    ChannelHistory right = FHistory[1];
    const double a1 = FA1, a2 = FA2, b0 = FB0, b1 = FB1, b2 = FB2;
    const auto step = [&](ChannelHistory& h) {
        const double y = b0 * h.x0 + b1 * h.x1 + b2 * h.x2 - a1 * h.y1 - a2 * h.y2;
        h.y2 = h.y1;
        h.y1 = y;
        // Back to the 16-bit scale.
        return levels::toSample(y * kFullScale);
    };
    for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t* frame = pData + 2 * i;
        left.x2 = left.x1;
        left.x1 = left.x0;
        left.x0 = frame[0] / kFullScale;
        right.x2 = right.x1;
        right.x1 = right.x0;
        right.x0 = frame[1] / kFullScale;
        // Both channels are seeded together, so the left history alone tells whether two frames
        // have been seen.
        if (std::isnan(left.x2)) {
            frame[0] = 0;
            frame[1] = 0;
            continue;
        }
        frame[0] = step(left);
        frame[1] = step(right);
    }
    FHistory[0] = left;
    FHistory[1] = right;
}

void TIIRCascader::Ready() {
    // Each pushed section is a separate ready copy with its own history; zero blocks leave no
    // sections and Processing passes the sound through.
    FSections.clear();
    FSections.reserve(FBlocks);
    for (std::uint32_t i = 0; i < FBlocks; ++i) {
        TIIRFilter section;
        section.setFilterType(FFilterType);
        section.setFc1(Ffc1);
        section.setFc2(Ffc2);
        section.Ready();
        FSections.push_back(section);
    }
}

void TIIRCascader::Processing(std::int16_t* pData, std::size_t frames) {
    // Section by section over the whole block keeps one section's state hot at a time.
    for (TIIRFilter& section : FSections)
        section.Processing(pData, frames);
}

TIIRCascader makeSubsonicFilter() {
    TIIRCascader filter;
    filter.setFilterType(TIIRFilterType::iftHPF);
    filter.setFc1(kSubsonicCorner);
    filter.setBlocks(kSubsonicSections);
    filter.Ready();
    return filter;
}

TIIRCascader makeSoundFilter() {
    TIIRCascader filter;
    filter.setFilterType(TIIRFilterType::iftLPF);
    filter.setFc1(kUnsetCorner);
    filter.setBlocks(kSoundSections);
    return filter;
}

void designSoundFilter(TIIRCascader& filter, int outputRateHz) {
    filter.setFilterType(TIIRFilterType::iftLPF);
    // An output rate of 22050 Hz gives 22050 / 2.6 ≈ 8481 Hz before rounding, about 0.192 of
    // 44,100; Ready then rebuilds the sections and drops all history.
    filter.setFc1(levels::roundEven(outputRateHz / kSoundCornerDivisor) / audio_block::kSampleRate);
    filter.Ready();
}

} // namespace velmaru
