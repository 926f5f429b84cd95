#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Second-order IIR sections and their cascades, run in place over interleaved 16-bit stereo at
// 44,100 Hz. The subsonic filter cleans the live input; the sound filter band-limits what the
// encoder gets to its output sampling rate.
namespace velmaru {

enum class TIIRFilterType { iftLPF, iftHPF };

// One Butterworth (Q = 1/sqrt 2) second-order section.
class TIIRFilter {
public:
    TIIRFilterType filterType() const { return FFilterType; }
    void setFilterType(TIIRFilterType type) { FFilterType = type; }
    // Corner frequency as a fraction of the sampling rate.
    double fc1() const { return Ffc1; }
    void setFc1(double fc) { Ffc1 = fc; }
    // A second frequency, carried along for band designs; the low- and high-pass ignore it.
    double fc2() const { return Ffc2; }
    void setFc2(double fc) { Ffc2 = fc; }
    int tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    double a0() const { return FA0; }
    double a1() const { return FA1; }
    double a2() const { return FA2; }
    double b0() const { return FB0; }
    double b1() const { return FB1; }
    double b2() const { return FB2; }

    // Designs the coefficients from type and fc1 and clears the history.
    void Ready();
    // Filters `frames` interleaved stereo frames in place; the history runs on across calls.
    void Processing(std::int16_t* pData, std::size_t frames);

private:
    // Inputs as fractions of full scale. NaN inputs mark a section that has not yet seen the
    // two frames it needs, so it outputs silence instead of a start-up click.
    struct ChannelHistory {
        double x0 = 0.0;
        double x1 = 0.0;
        double x2 = 0.0;
        double y1 = 0.0;
        double y2 = 0.0;
    };

    std::array<ChannelHistory, 2> FHistory{}; // left, right
    double Ffc1 = 0.0;
    double Ffc2 = 0.0;
    TIIRFilterType FFilterType = TIIRFilterType::iftLPF;
    double FA0 = 1.0;
    double FA1 = 0.0;
    double FA2 = 0.0;
    double FB0 = 0.0;
    double FB1 = 0.0;
    double FB2 = 0.0;
    int FTag = 0;
};

// A chain of identical sections; what the audio paths hold.
class TIIRCascader {
public:
    TIIRFilterType filterType() const { return FFilterType; }
    void setFilterType(TIIRFilterType type) { FFilterType = type; }
    double fc1() const { return Ffc1; }
    void setFc1(double fc) { Ffc1 = fc; }
    double fc2() const { return Ffc2; }
    void setFc2(double fc) { Ffc2 = fc; }
    std::uint32_t blocks() const { return FBlocks; }
    void setBlocks(std::uint32_t blocks) { FBlocks = blocks; }
    // Free for the user.
    int tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    const std::vector<TIIRFilter>& sections() const { return FSections; }

    // Rebuilds blocks() sections from the current settings; all history starts over.
    void Ready();
    // Filters `frames` interleaved stereo frames in place. Without sections the sound is unchanged.
    void Processing(std::int16_t* pData, std::size_t frames);

private:
    std::uint32_t FBlocks = 2;
    std::vector<TIIRFilter> FSections;
    double Ffc1 = 0.0;
    double Ffc2 = 0.0;
    TIIRFilterType FFilterType = TIIRFilterType::iftLPF;
    int FTag = 0;
};

// The live input's DC and subsonic stop: 6 high-pass sections at 60 Hz, ready to use.
TIIRCascader makeSubsonicFilter();
// The encoder's band limit: 4 low-pass sections, corner unset, not built until designSoundFilter.
TIIRCascader makeSoundFilter();
// Puts the sound filter's corner at the encoder's output rate / 2.6 and builds it. The relay thread
// runs it only through a SoundFilterSlot, which never has it redesigned in place.
void designSoundFilter(TIIRCascader& filter, int outputRateHz);

} // namespace velmaru
