#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace velmaru {

class FileStream;
class SoundServer;

// Plays a decoded stream (an HTTP stream or a file) on the DJ's output device as a listener's player
// does: a worker thread opens and decodes it, the sound server's thread plays what has been decoded.
// Starting never blocks the caller, and the sound server's thread never waits for the network.
// Owned and stopped on one thread.
class StreamPlayer {
public:
    enum class State { Opening, Playing, Ended, Failed };
    // Runs on the worker; null when the stream cannot be opened. `cancelled` turns true on stop()
    // and outlives the stream.
    using Opener = std::function<std::unique_ptr<FileStream>(const std::atomic<bool>& cancelled)>;

    // `output` must outlive the player.
    StreamPlayer(const SoundServer& output, Opener opener);
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    // Silences the output and waits for the worker, which notices within FFmpeg's own polling
    // interval (about 100 ms) even in the middle of a network wait.
    void stop();
    State state() const { return FState.load(std::memory_order_acquire); }

private:
    void run(const Opener& opener);

    const SoundServer& FOutput;
    std::atomic<bool> FCancelled{false};
    std::atomic<State> FState{State::Opening};
    std::thread FWorker;
};

} // namespace velmaru
