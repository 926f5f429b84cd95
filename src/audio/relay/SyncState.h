#pragma once

#include "audio/relay/HeapBlock.h"
#include "audio/relay/MemoryQueue.h"
#include "core/EncodedSink.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmaru {

// One block of the final mix waiting for the meter thread, with how much of it was taken.
struct MeterBlock {
    HeapBlock bytes;
    std::size_t position = 0;
};

// The main thread's objects that the sync hub's handlers update. Only the hub's handlers (main
// thread) touch them, except the atomics: SyncCounter, which the relay thread raises and the hub
// lowers, and Recording, which encoder threads read.
struct TSyncState {
    static constexpr std::size_t kRecordingDataBytes = 1024 * 1024;
    static constexpr std::size_t kMeterQueueBlocks = 3;

    // Recent blocks of the final mix, oldest first, for the meter thread.
    std::deque<MeterBlock> MeterQueue;
    // Sound received from the voice-chat bridge.
    TMemoryQueue VoiceChatQueue{100};
    // The last block copied for the setup wizard's display; empty until the wizard first asks for one.
    std::vector<std::uint8_t> RecordingData;
    int RecordingDataBytes = 0;
    // Levels of the live, voice-chat and loopback feeds in sample units scaled by their faders.
    double AboutLive = 0.0;
    double AboutVoiceChat = 0.0;
    double AboutLoopback = 0.0;
    // Relay blocks processed but not yet acknowledged by the hub.
    std::atomic<int> SyncCounter{0};
    // Where encoded bytes go: the stream recording and the server connection (not owned; none
    // while closed).
    EncodedSink* Mp3Log = nullptr;
    EncodedSink* ServerConnection = nullptr;
    // Whether Mp3Log is set, for the encoder's thread: bytes it sent to the server itself still
    // go to the recording through the hub.
    std::atomic<bool> Recording{false};
};

} // namespace velmaru
