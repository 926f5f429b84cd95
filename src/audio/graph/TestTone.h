#pragma once

#include "audio/graph/Oscillator.h"
#include "audio/graph/PlaybackStream.h"

#include <memory>

namespace velmaru {

class SoundServer;

// The oscillator on the DJ's output device (the server's default sink), never in the broadcast
// mix. Each start opens a new stream; frequency, volume and the frame counter carry over. Main thread.
class TestTone {
public:
    TestTone();
    ~TestTone();
    TestTone(const TestTone&) = delete;
    TestTone& operator=(const TestTone&) = delete;

    // `waveform` is the index of the page's list (0 sine ... 5 white noise); others play a sine.
    // False when the output cannot be opened. A running tone is stopped first.
    bool start(const SoundServer& server, int waveform);
    void stop();
    bool playing() const { return FStream && FStream->active(); }

    // Not a finite number: 440 Hz.
    void setFrequency(double hz);
    // Limited to 0 ... 100.
    void setVolume(int volume);
    const OscillatorControls& controls() const { return *FControls; }

private:
    std::shared_ptr<OscillatorControls> FControls;
    std::unique_ptr<PlaybackStream> FStream;
};

} // namespace velmaru
