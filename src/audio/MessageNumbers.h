#pragma once

// The program's private message numbers. They identify the messages between threads and windows
// and are kept as the numbers other programs and tools know them by.
namespace velmaru::msg {

// Sync hub (main thread).
inline constexpr int Mp3Encoding = 0x8002;
inline constexpr int MeterBuffer = 0x8004;
inline constexpr int MeterBufferOfVoiceChat = 0x8008;
inline constexpr int MeterBufferOfLive = 0x8010;
inline constexpr int QueueWrite = 0x8020;
inline constexpr int LiveCopy = 0x8040;
inline constexpr int MeterBufferOfLoopback = 0x8080;
inline constexpr int CountDown = 0x8100;

// Relay thread.
inline constexpr int RelayBlock = 0x8040;
inline constexpr int RelayQuit = 0x8041;

// Main window.
inline constexpr int FormShowed = 0x8800;
inline constexpr int FinalBroadcastByMsg = 0xA000;
inline constexpr int FormsCloseProc = 0x8200;
inline constexpr int FormValues = 0x8100;
inline constexpr int ErrorProc = 0x8080;

// Thread component.
inline constexpr int KThdAsyncEvent = 0x501;
inline constexpr int KThdSynchronize = 0x502;

} // namespace velmaru::msg
