#pragma once

#include "audio/graph/AudioSource.h"

#include <atomic>
#include <memory>

namespace velmaru {

class FileStream;

// One pad's sound file as its output stream pulls it: silent (and asleep) until played, scaled by
// a gain. The window thread plays, stops and sets the gain through atomics; the sound server's
// thread reads and never waits for it.
class PadSource : public AudioSource {
public:
    explicit PadSource(std::unique_ptr<FileStream> file, float gain = 1.0f);
    ~PadSource() override;
    PadSource(const PadSource&) = delete;
    PadSource& operator=(const PadSource&) = delete;

    AudioFormat format() const override { return FFormat; }
    // Nothing while stopped or after the end; a play asked for meanwhile starts at the first byte.
    std::size_t read(std::uint8_t* out, std::size_t bytes) override;
    // An eventfd, signalled by the first play() after wantData(): a stopped pad costs no wake-ups.
    int dataSignal() const override { return FSignal; }
    void wantData() override;

    void play();
    void stop();
    void setGain(float gain) { FGain.store(gain, std::memory_order_relaxed); }
    // False once stopped or read to its end.
    bool playing() const { return FState.load(std::memory_order_acquire) != Idle; }

private:
    enum State : int { Idle, Playing, Restart };

    // The reading thread's.
    std::unique_ptr<FileStream> FFile;
    AudioFormat FFormat;
    std::atomic<int> FState{Idle};
    std::atomic<float> FGain;
    int FSignal;
    std::atomic<bool> FDataWanted{false};
};

} // namespace velmaru
