#pragma once

#include "audio/effects/EffectChain.h"
#include "audio/graph/AudioSource.h"
#include "core/AudioBlock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct pa_stream;

namespace velmaru {

class PulseConnection;

struct CaptureOptions {
    AudioFormat format;                                  // what the server converts the device's sound to
    std::size_t blockBytes = audio_block::kCaptureBytes; // rounded down to whole frames
    // Pass the chain of the previous channel to keep the effects across a device switch; a fresh
    // chain when empty.
    std::shared_ptr<EffectChain> effects;
    // Runs once, on the loop thread as the block callback does, when a capture that had started ends
    // without close(): its device or the sound server went away. None: nobody is told.
    std::function<void()> onEnded;
};

// Captures one sound input and hands it over in blocks of exactly blockBytes(), effects applied.
class CaptureChannel {
    struct Token {};

public:
    // Runs on the sound server's loop thread ("pulse-loop"), which every stream shares: return
    // quickly, and never call back into the server or its streams from here.
    using BlockCallback = std::function<void(const std::uint8_t* data, std::size_t bytes)>;

    // Null when the device cannot be opened. `device` empty = the server's default source; a named
    // device is kept (its capture ends when it disappears instead of moving elsewhere).
    static std::unique_ptr<CaptureChannel> open(std::shared_ptr<PulseConnection> connection,
                                                const std::string& device, BlockCallback onBlock,
                                                CaptureOptions options);

    CaptureChannel(Token, std::shared_ptr<PulseConnection> connection, BlockCallback onBlock,
                   CaptureOptions options);
    ~CaptureChannel();
    CaptureChannel(const CaptureChannel&) = delete;
    CaptureChannel& operator=(const CaptureChannel&) = delete;

    // Ends the capture; once it returns no callback runs any more. Not from the callback itself.
    void close();
    // False once closed or once the device or the server went away.
    bool active() const { return FActive.load(std::memory_order_acquire); }

    AudioFormat format() const { return FFormat; }
    std::size_t blockBytes() const { return FBlockBytes; }
    const std::shared_ptr<EffectChain>& effects() const { return FEffects; }

private:
    bool start(const std::string& device);
    void take(const std::uint8_t* data, std::size_t bytes); // data null = a hole, taken as silence
    void deliverBlock();
    static void onStateChange(pa_stream* stream, void* userdata);
    static void onReadable(pa_stream* stream, std::size_t bytes, void* userdata);

    std::shared_ptr<PulseConnection> FConnection;
    BlockCallback FOnBlock;
    std::function<void()> FOnEnded;
    AudioFormat FFormat;
    std::size_t FBlockBytes;
    std::shared_ptr<EffectChain> FEffects;
    std::unique_ptr<std::int16_t[]> FBlock;
    std::size_t FFilled = 0;
    pa_stream* FStream = nullptr;
    std::atomic<bool> FActive{false};
};

} // namespace velmaru
