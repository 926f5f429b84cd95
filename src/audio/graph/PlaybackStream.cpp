#include "audio/graph/PlaybackStream.h"

#include "audio/graph/SoundServer.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <pulse/stream.h>
#include <sys/eventfd.h>

namespace velmaru {

namespace {

constexpr std::chrono::milliseconds kPlaybackOpenTimeout{3000};
// What the DJ hears lags the mix by about this much.
constexpr pa_usec_t kTargetLatencyUsec = 150000;
// The mix arrives in blocks of 100 ms: asking for less than half a block at a time only wakes the
// server and us for nothing.
constexpr pa_usec_t kRequestUsec = 50000;

} // namespace

std::unique_ptr<PlaybackStream> PlaybackStream::open(std::shared_ptr<PulseConnection> connection,
                                                     std::shared_ptr<AudioSource> source,
                                                     const std::string& device) {
    if (!source)
        return nullptr;
    const AudioFormat format = source->format();
    if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > static_cast<int>(PA_CHANNELS_MAX))
        return nullptr;
    auto stream = std::make_unique<PlaybackStream>(Token{}, std::move(connection), std::move(source));
    if (!stream->start(device))
        return nullptr;
    return stream;
}

PlaybackStream::PlaybackStream(Token, std::shared_ptr<PulseConnection> connection,
                               std::shared_ptr<AudioSource> source)
    : FConnection(std::move(connection)), FSource(std::move(source)) {}

PlaybackStream::~PlaybackStream() {
    close();
}

bool PlaybackStream::start(const std::string& device) {
    const PulseConnection::Lock lock(*FConnection);
    if (!FConnection->ready())
        return false;
    const AudioFormat format = FSource->format();
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(format.sampleRate),
                                      static_cast<std::uint8_t>(format.channels)};
    FStream = pa_stream_new(FConnection->context(), "Playback", &sampleFormat, nullptr);
    if (!FStream)
        return false;
    pa_stream_set_state_callback(FStream, onStateChange, this);
    pa_stream_set_write_callback(FStream, onWritable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = buffer.prebuf = buffer.fragsize = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyUsec, &sampleFormat));
    buffer.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestUsec, &sampleFormat));
    if (pa_stream_connect_playback(FStream, device.empty() ? nullptr : device.c_str(), &buffer,
                                   PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return false;
    if (FSource->dataSignal() >= 0) {
        pa_mainloop_api* api = FConnection->api();
        FDataEvent = api->io_new(api, FSource->dataSignal(), PA_IO_EVENT_INPUT, onDataSignal, this);
    }
    FConnection->waitUntil([this] { return pa_stream_get_state(FStream) != PA_STREAM_CREATING; },
                           kPlaybackOpenTimeout);
    return active();
}

void PlaybackStream::close() {
    FActive.store(false, std::memory_order_release);
    const PulseConnection::Lock lock(*FConnection);
    if (!FStream)
        return;
    // Callbacks run with the lock held, so none is running now and none will after this.
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_set_write_callback(FStream, nullptr, nullptr);
    if (FDataEvent) {
        FConnection->api()->io_free(FDataEvent);
        FDataEvent = nullptr;
    }
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(FStream)))
        pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
}

void PlaybackStream::cutOver(const std::function<void()>& change) {
    // The server's callbacks run with the lock held: none reads the source between the change and
    // the flush.
    const PulseConnection::Lock lock(*FConnection);
    change();
    if (!FStream || !active())
        return;
    if (pa_operation* flush = pa_stream_flush(FStream, nullptr, nullptr))
        pa_operation_unref(flush);
}

void PlaybackStream::onStateChange(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PlaybackStream*>(userdata);
    self->FActive.store(pa_stream_get_state(stream) == PA_STREAM_READY, std::memory_order_release);
    self->FConnection->wake();
}

void PlaybackStream::onWritable(pa_stream*, std::size_t bytes, void* userdata) {
    static_cast<PlaybackStream*>(userdata)->fill(bytes);
}

void PlaybackStream::onDataSignal(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                                  void* userdata) {
    auto* self = static_cast<PlaybackStream*>(userdata);
    eventfd_t ignored = 0;
    ::eventfd_read(fd, &ignored);
    const std::size_t room = pa_stream_writable_size(self->FStream);
    if (room != static_cast<std::size_t>(-1))
        self->fill(room);
}

void PlaybackStream::fill(std::size_t bytes) {
    const auto frame = static_cast<std::size_t>(FSource->format().bytesPerFrame());
    const bool runsDry = FSource->dataSignal() >= 0;
    bool waiting = false;
    while (bytes >= frame) {
        void* buffer = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(FStream, &buffer, &size) < 0 || !buffer)
            return;
        size = std::min(size, bytes) / frame * frame;
        if (size == 0) {
            pa_stream_cancel_write(FStream);
            return;
        }
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t filled = 0;
        // An exception must not unwind through libpulse; that part plays as silence.
        try {
            filled = FSource->read(out, size);
        } catch (...) {
        }
        if (runsDry && filled == 0) {
            pa_stream_cancel_write(FStream);
            if (waiting)
                return;
            // Sleep until the next push; look once more, as one may have come before the wish.
            FSource->wantData();
            waiting = true;
            continue;
        }
        if (!runsDry) {
            std::memset(out + filled, 0, size - filled);
            filled = size;
        }
        if (pa_stream_write(FStream, out, filled, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= filled;
    }
}

ToneGenerator::ToneGenerator(AudioFormat format, Waveform waveform, double frequency, double volume)
    : FFormat(format), FWaveform(waveform), FFrequency(frequency), FVolume(volume) {}

std::size_t ToneGenerator::read(std::uint8_t* out, std::size_t bytes) {
    const Waveform waveform = FWaveform.load(std::memory_order_relaxed);
    const double step = FFrequency.load(std::memory_order_relaxed) / FFormat.sampleRate;
    const double peak = FVolume.load(std::memory_order_relaxed) * 32767.0;
    const std::size_t frames = bytes / static_cast<std::size_t>(FFormat.bytesPerFrame());
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int16_t sample = levels::toSample(peak * waveAt(waveform));
        for (int c = 0; c < FFormat.channels; ++c) {
            std::memcpy(out, &sample, sizeof sample);
            out += sizeof sample;
        }
        FPhase += step;
        FPhase -= std::floor(FPhase);
    }
    return frames * static_cast<std::size_t>(FFormat.bytesPerFrame());
}

double ToneGenerator::waveAt(Waveform waveform) {
    switch (waveform) {
    case Waveform::Sine:
        return std::sin(2.0 * std::numbers::pi * FPhase);
    case Waveform::Square:
        return FPhase < 0.5 ? 1.0 : -1.0;
    case Waveform::Triangle:
        return FPhase < 0.5 ? 4.0 * FPhase - 1.0 : 3.0 - 4.0 * FPhase;
    case Waveform::Sawtooth:
        return 2.0 * FPhase - 1.0;
    case Waveform::Noise:
        // xorshift32: cheap, no allocation, good enough to hear.
        FNoise ^= FNoise << 13;
        FNoise ^= FNoise >> 17;
        FNoise ^= FNoise << 5;
        return FNoise / 2147483648.0 - 1.0;
    }
    return 0.0;
}

} // namespace velmaru
