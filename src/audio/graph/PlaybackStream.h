#pragma once

#include "audio/graph/AudioSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <pulse/mainloop-api.h>

struct pa_stream;

namespace velmaru {

class PulseConnection;

// Plays an AudioSource on an output device, pulling from it whenever the server asks for more.
// While a source that always has sound (a tone, a mixer) has nothing, the stream plays silence.
// A source that runs dry between pushes is played as it comes: when it has nothing the stream
// lets the server run out and sleeps, and the source's signal wakes it for the next sound.
class PlaybackStream {
    struct Token {};

public:
    // Null when the device cannot be opened. `device` empty = the server's default sink.
    static std::unique_ptr<PlaybackStream> open(std::shared_ptr<PulseConnection> connection,
                                                std::shared_ptr<AudioSource> source,
                                                const std::string& device);

    PlaybackStream(Token, std::shared_ptr<PulseConnection> connection, std::shared_ptr<AudioSource> source);
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    // Once it returns the source is never read again.
    void close();
    // Runs `change` (a restart or a stop of the source) and drops what the server still holds of
    // the sound before it, as one step: the next thing the DJ hears is the changed sound, not the
    // rest of the old one.
    void cutOver(const std::function<void()>& change);
    // False once closed or once the device or the server went away.
    bool active() const { return FActive.load(std::memory_order_acquire); }
    const std::shared_ptr<AudioSource>& source() const { return FSource; }

private:
    bool start(const std::string& device);
    static void onStateChange(pa_stream* stream, void* userdata);
    static void onWritable(pa_stream* stream, std::size_t bytes, void* userdata);
    static void onDataSignal(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata);
    void fill(std::size_t bytes);

    std::shared_ptr<PulseConnection> FConnection;
    std::shared_ptr<AudioSource> FSource;
    pa_stream* FStream = nullptr;
    pa_io_event* FDataEvent = nullptr;
    std::atomic<bool> FActive{false};
};

enum class Waveform { Sine, Square, Triangle, Sawtooth, Noise };

// A test-tone source: endless sound whose shape, frequency and volume may change while it plays.
class ToneGenerator : public AudioSource {
public:
    // `volume` is the peak as a fraction of full scale.
    explicit ToneGenerator(AudioFormat format = {}, Waveform waveform = Waveform::Sine,
                           double frequency = 1000.0, double volume = 0.5);

    void setWaveform(Waveform waveform) { FWaveform.store(waveform, std::memory_order_relaxed); }
    void setFrequency(double hertz) { FFrequency.store(hertz, std::memory_order_relaxed); }
    void setVolume(double volume) { FVolume.store(volume, std::memory_order_relaxed); }
    Waveform waveform() const { return FWaveform.load(std::memory_order_relaxed); }
    double frequency() const { return FFrequency.load(std::memory_order_relaxed); }
    double volume() const { return FVolume.load(std::memory_order_relaxed); }

    AudioFormat format() const override { return FFormat; }
    // Always fills every whole frame asked for.
    std::size_t read(std::uint8_t* out, std::size_t bytes) override;

private:
    double waveAt(Waveform waveform);

    AudioFormat FFormat;
    std::atomic<Waveform> FWaveform;
    std::atomic<double> FFrequency;
    std::atomic<double> FVolume;
    // Only the reading thread touches these.
    double FPhase = 0.0; // in cycles, [0, 1)
    std::uint32_t FNoise = 0x9E3779B9u;
};

} // namespace velmaru
