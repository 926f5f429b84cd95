#pragma once

#include "audio/graph/AudioSource.h"
#include "audio/graph/FileStream.h"

#include <atomic>
#include <memory>

namespace velmaru {

// The open track as the player's mixer sees it: the decoded file while it runs, nothing while it
// is stopped or paused. So a paused track stays in the mixer and resumes where it was, and the
// relay thread neither waits nor allocates for a pause.
class PlayerSource : public AudioSource {
public:
    explicit PlayerSource(std::unique_ptr<FileStream> file) : FFile(std::move(file)) {}

    AudioFormat format() const override { return FFile->format(); }
    std::size_t read(std::uint8_t* out, std::size_t bytes) override {
        return FRunning.load(std::memory_order_acquire) ? FFile->read(out, bytes) : 0;
    }
    bool ended() const override { return FFile->ended(); }

    // Main thread; the reader sees a change at its next read.
    void setRunning(bool running) { FRunning.store(running, std::memory_order_release); }
    bool running() const { return FRunning.load(std::memory_order_acquire); }

    // Positions, seeks and the length, which FileStream allows from any thread.
    FileStream& file() { return *FFile; }
    const FileStream& file() const { return *FFile; }

private:
    const std::unique_ptr<FileStream> FFile;
    std::atomic<bool> FRunning{false};
};

} // namespace velmaru
