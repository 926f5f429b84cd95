#pragma once

// The program's private message numbers: one table, one number per message. They identify the
// messages between threads and their receivers, and keep the numbers other programs and tools know
// them by.
namespace velmaru::msg {

// To the sync hub (main thread), posted by the relay loop and the encoders.
inline constexpr int Mp3Encoding = 0x8002;            // encoded bytes
inline constexpr int MeterBuffer = 0x8004;            // a block of the final mix
inline constexpr int MeterBufferOfVoiceChat = 0x8008; // a block of the voice-chat mixer
inline constexpr int MeterBufferOfLive = 0x8010;      // a processed live block
inline constexpr int LiveCopy = 0x8040;               // the block the setup wizard shows
inline constexpr int MeterBufferOfLoopback = 0x8080;  // a block of the loopback mixer
inline constexpr int CountDown = 0x8100;              // the end of a relay block
inline constexpr int EncodedForRecording = 0x8200;    // encoded bytes the server has already taken
inline constexpr int EncodedForServer = 0x8400;       // the rest of encoded bytes already recorded

// To a worker component's main-thread object.
inline constexpr int KThdAsyncEvent = 0x501;
inline constexpr int KThdSynchronize = 0x502;

} // namespace velmaru::msg
