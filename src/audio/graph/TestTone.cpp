#include "audio/graph/TestTone.h"

#include "audio/graph/SoundServer.h"

#include <algorithm>
#include <cmath>

namespace velmaru {

TestTone::TestTone() : FControls(std::make_shared<OscillatorControls>()) {}

TestTone::~TestTone() {
    stop();
}

bool TestTone::start(const SoundServer& server, int waveform) {
    stop();
    const OscillatorWave wave = waveform >= 0 && waveform <= static_cast<int>(OscillatorWave::WhiteNoise)
                                    ? static_cast<OscillatorWave>(waveform)
                                    : OscillatorWave::Sine;
    FStream = server.openPlayback(std::make_shared<OscillatorSource>(FControls, wave));
    return FStream != nullptr;
}

void TestTone::stop() {
    if (FStream)
        FStream->close();
    FStream.reset();
}

void TestTone::setFrequency(double hz) {
    FControls->frequencyHz.store(std::isfinite(hz) ? hz : OscillatorControls::kDefaultHz,
                                 std::memory_order_relaxed);
}

void TestTone::setVolume(int volume) {
    FControls->volume.store(std::clamp(volume, 0, 100), std::memory_order_relaxed);
}

} // namespace velmaru
