#include "audio/graph/CaptureChannel.h"

#include "audio/graph/SoundServer.h"

#include <algorithm>
#include <cstring>

#include <pulse/stream.h>

namespace velmaru {

namespace {

constexpr std::chrono::milliseconds kOpenTimeout{3000};
// One fragment per block: the server wakes us once per block, yet still asks its source for a
// steady latency, so blocks do not arrive in bursts.
constexpr pa_usec_t kFragmentUsec = 100000;

std::size_t wholeFrames(std::size_t bytes, const AudioFormat& format) {
    const auto frame = static_cast<std::size_t>(format.bytesPerFrame());
    return std::max(bytes / frame, std::size_t{1}) * frame;
}

} // namespace

std::unique_ptr<CaptureChannel> CaptureChannel::open(std::shared_ptr<PulseConnection> connection,
                                                     const std::string& device, BlockCallback onBlock,
                                                     CaptureOptions options) {
    if (options.format.sampleRate <= 0 || options.format.channels <= 0 ||
        options.format.channels > static_cast<int>(PA_CHANNELS_MAX))
        return nullptr;
    auto channel = std::make_unique<CaptureChannel>(Token{}, std::move(connection), std::move(onBlock),
                                                    std::move(options));
    if (!channel->start(device))
        return nullptr;
    return channel;
}

CaptureChannel::CaptureChannel(Token, std::shared_ptr<PulseConnection> connection, BlockCallback onBlock,
                               CaptureOptions options)
    : FConnection(std::move(connection)), FOnBlock(std::move(onBlock)), FOnEnded(std::move(options.onEnded)),
      FFormat(options.format), FBlockBytes(wholeFrames(options.blockBytes, options.format)),
      FEffects(options.effects ? std::move(options.effects) : std::make_shared<EffectChain>()),
      FBlock(std::make_unique<std::int16_t[]>(FBlockBytes / sizeof(std::int16_t))) {}

CaptureChannel::~CaptureChannel() {
    close();
}

bool CaptureChannel::start(const std::string& device) {
    const PulseConnection::Lock lock(*FConnection);
    if (!FConnection->ready())
        return false;
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(FFormat.sampleRate),
                                      static_cast<std::uint8_t>(FFormat.channels)};
    FStream = pa_stream_new(FConnection->context(), "Capture", &sampleFormat, nullptr);
    if (!FStream)
        return false;
    pa_stream_set_state_callback(FStream, onStateChange, this);
    pa_stream_set_read_callback(FStream, onReadable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = buffer.tlength = buffer.prebuf = buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUsec, &sampleFormat));
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (device.empty() ? 0 : PA_STREAM_DONT_MOVE));
    if (pa_stream_connect_record(FStream, device.empty() ? nullptr : device.c_str(), &buffer, flags) < 0)
        return false;
    FConnection->waitUntil([this] { return pa_stream_get_state(FStream) != PA_STREAM_CREATING; },
                           kOpenTimeout);
    return active();
}

void CaptureChannel::close() {
    FActive.store(false, std::memory_order_release);
    const PulseConnection::Lock lock(*FConnection);
    if (!FStream)
        return;
    // Callbacks run with the lock held, so none is running now and none will after this.
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_set_read_callback(FStream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(FStream)))
        pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
}

void CaptureChannel::onStateChange(pa_stream* stream, void* userdata) {
    auto* self = static_cast<CaptureChannel*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // close() clears the flag before it removes this callback, so its own ending is never reported.
    const bool wasActive = self->FActive.exchange(state == PA_STREAM_READY, std::memory_order_acq_rel);
    if (wasActive && !PA_STREAM_IS_GOOD(state) && self->FOnEnded) {
        // An exception must not unwind through libpulse.
        try {
            self->FOnEnded();
        } catch (...) {
        }
    }
    self->FConnection->wake();
}

void CaptureChannel::onReadable(pa_stream* stream, std::size_t readable, void* userdata) {
    auto* self = static_cast<CaptureChannel*>(userdata);
    // The server sends the capture in pieces of its own size, often 10 to 50 ms.
    // They wait in libpulse until they complete a block, and are then taken and handed back
    // together: each piece handed back on its own costs libpulse a wake-up of its loop and a message
    // to the server. The block is delivered at the same moment either way.
    if (self->FFilled + readable < self->FBlockBytes)
        return;
    // Takes what the call announced and no more: one more peek only to learn that nothing is left
    // costs a round of libpulse's checks.
    while (readable > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        self->take(static_cast<const std::uint8_t*>(data), bytes);
        pa_stream_drop(stream);
        readable -= std::min(readable, bytes);
    }
}

void CaptureChannel::take(const std::uint8_t* data, std::size_t bytes) {
    auto* block = reinterpret_cast<std::uint8_t*>(FBlock.get());
    while (bytes > 0) {
        const std::size_t part = std::min(bytes, FBlockBytes - FFilled);
        if (data) {
            std::memcpy(block + FFilled, data, part);
            data += part;
        } else {
            std::memset(block + FFilled, 0, part);
        }
        FFilled += part;
        bytes -= part;
        if (FFilled == FBlockBytes) {
            deliverBlock();
            FFilled = 0;
        }
    }
}

void CaptureChannel::deliverBlock() {
    // An exception must not unwind through libpulse; it costs this block only.
    try {
        FEffects->process(FBlock.get(), FBlockBytes / static_cast<std::size_t>(FFormat.bytesPerFrame()),
                          FFormat.channels);
        FOnBlock(reinterpret_cast<const std::uint8_t*>(FBlock.get()), FBlockBytes);
    } catch (...) {
    }
}

} // namespace velmaru
