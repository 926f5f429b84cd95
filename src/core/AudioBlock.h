#pragma once

#include <cstddef>
#include <cstdint>

// The one sound format inside the program: interleaved signed 16-bit little-endian stereo PCM at
// 44,100 Hz. Capture, mixers, the relay loop, encoders and recordings all exchange it.
namespace velmaru::audio_block {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerSample = 2;
inline constexpr int kBytesPerFrame = kChannels * kBytesPerSample;
// One capture period of about 100 ms.
inline constexpr int kCaptureFrames = 4410;
inline constexpr int kCaptureBytes = kCaptureFrames * kBytesPerFrame; // 17,640

inline constexpr std::size_t framesIn(std::size_t bytes) {
    return bytes / kBytesPerFrame;
}

} // namespace velmaru::audio_block
