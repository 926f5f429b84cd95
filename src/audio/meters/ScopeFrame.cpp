#include "audio/meters/ScopeFrame.h"

namespace velmaru {
namespace {

constexpr double ScopeSamplingRate = 44100.0;

void configure(TWaveFFT& fft, const std::vector<double>& silence) {
    fft.setSamplingRate(ScopeSamplingRate);
    fft.setWindowType(TWindowType::wtHAMMING);
    fft.setRadix(0);
    fft.SetSourceByArray(silence.data(), silence.size());
}

} // namespace

ScopeAnalyser::ScopeAnalyser() : FChannel(ScopeFrames, 0.0) {
    configure(FLeftFFT, FChannel);
    configure(FRightFFT, FChannel);
}

void ScopeAnalyser::analyse(ScopeFrame& frame) {
    transform(FLeftFFT, frame, 0, frame.leftPower);
    transform(FRightFFT, frame, 1, frame.rightPower);
    for (std::size_t k = 0; k < ScopeBins; ++k)
        frame.binFrequency[k] = FLeftFFT.QueryFrequency(k);
    frame.hasSpectra = true;
}

void ScopeAnalyser::transform(TWaveFFT& fft, const ScopeFrame& frame, std::size_t channel,
                              std::array<double, ScopeBins>& power) {
    for (std::size_t i = 0; i < ScopeFrames; ++i)
        FChannel[i] = frame.samples[2 * i + channel];
    fft.SetSourceByArray(FChannel.data(), FChannel.size());
    fft.Execute();
    for (std::size_t k = 0; k < ScopeBins; ++k)
        power[k] = fft.GetResultPower(k);
}

} // namespace velmaru
