#include "audio/graph/StreamPlayer.h"

#include "audio/graph/FileStream.h"
#include "audio/graph/PushStream.h"
#include "audio/graph/SoundServer.h"

#include <chrono>
#include <pthread.h>
#include <vector>

namespace velmaru {
namespace {

using namespace std::chrono_literals;

// Decoded sound waiting for the output; a file decodes faster than it plays and waits here.
constexpr int kBufferMs = 2000;
constexpr std::size_t kChunkFrames = 4096;
constexpr auto kPushRetry = 10ms;

} // namespace

StreamPlayer::StreamPlayer(const SoundServer& output, Opener opener) : FOutput(output) {
    FWorker = std::thread([this, opener = std::move(opener)] {
        pthread_setname_np(pthread_self(), "StreamPlayer");
        run(opener);
    });
}

StreamPlayer::~StreamPlayer() {
    stop();
}

void StreamPlayer::stop() {
    FCancelled.store(true, std::memory_order_release);
    if (FWorker.joinable())
        FWorker.join();
}

void StreamPlayer::run(const Opener& opener) {
    std::unique_ptr<FileStream> stream = opener(FCancelled);
    if (!stream) {
        FState.store(State::Failed, std::memory_order_release);
        return;
    }
    auto decoded = std::make_shared<PushStream>(stream->format(), kBufferMs);
    std::unique_ptr<PlaybackStream> output = FOutput.openPlayback(decoded);
    if (!output) {
        FState.store(State::Failed, std::memory_order_release);
        return;
    }
    FState.store(State::Playing, std::memory_order_release);

    const auto frameBytes = static_cast<std::size_t>(stream->format().bytesPerFrame());
    std::vector<std::uint8_t> chunk(kChunkFrames * frameBytes);
    while (!FCancelled.load(std::memory_order_acquire)) {
        const std::size_t made = stream->read(chunk.data(), chunk.size());
        if (made == 0)
            break; // the end, or the network gave up
        std::size_t pushed = 0;
        while (pushed < made && !FCancelled.load(std::memory_order_acquire)) {
            pushed += decoded->put(chunk.data() + pushed, made - pushed);
            if (pushed < made)
                std::this_thread::sleep_for(kPushRetry);
        }
    }
    // What is decoded still plays to its end, for no longer than the buffer holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBufferMs) + 500ms;
    while (!FCancelled.load(std::memory_order_acquire) && decoded->queued() > 0 && output->active() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPushRetry);
    output->close();
    FState.store(State::Ended, std::memory_order_release);
}

} // namespace velmaru
