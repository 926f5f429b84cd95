#include "core/LatencyTrace.h"

#include "core/Levels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velmaru::latency_trace {
namespace {

using namespace std::chrono_literals;

enum class Stage : std::uint8_t { Captured, Mixed, Encoded, Sent };
constexpr std::array<const char*, 4> kStageNames{"captured", "mixed", "encoded", "sent"};

struct Event {
    std::atomic<bool> ready{false};
    Stage stage = Stage::Captured;
    std::int64_t nanoseconds = 0;
    std::int64_t value = 0;
};

// About an hour of a broadcast's events; later ones are dropped rather than allocated on the way.
constexpr std::size_t kEventCapacity = std::size_t{1} << 17;

// Threads claim slots of a fixed array and mark them ready; a writer thread appends ready slots to
// the file in order, so the noting threads never wait and a killed program leaves what it noted.
class Trace {
public:
    explicit Trace(const std::string& path)
        : FEvents(std::make_unique<Event[]>(kEventCapacity)), FLog(path, std::ios::trunc),
          FSent(path + ".sent", std::ios::binary | std::ios::trunc),
          FWriter([this](const std::stop_token& stop) { run(stop); }) {}

    ~Trace() {
        FWriter.request_stop();
        FWriter.join();
        drain();
    }

    void note(Stage stage, std::int64_t value) {
        const std::size_t slot = FNext.fetch_add(1, std::memory_order_relaxed);
        if (slot >= kEventCapacity)
            return;
        Event& event = FEvents[slot];
        event.stage = stage;
        event.nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        event.value = value;
        event.ready.store(true, std::memory_order_release);
    }

    std::int64_t addEncoded(std::size_t bytes) {
        return FEncoded.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed) +
               static_cast<std::int64_t>(bytes);
    }

    // One thread at a time: the server connection passes the stream from the main thread to the
    // encoder's and back, never both at once.
    std::int64_t addSent(const char* data, std::size_t bytes) {
        FSent.write(data, static_cast<std::streamsize>(bytes));
        FSent.flush();
        FSentTotal += static_cast<std::int64_t>(bytes);
        return FSentTotal;
    }

private:
    void run(const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            wake.wait_for(lock, stop, 200ms, [] { return false; });
            drain();
        }
    }

    void drain() {
        const std::size_t end = std::min(FNext.load(std::memory_order_relaxed), kEventCapacity);
        char line[64];
        for (; FWritten < end && FEvents[FWritten].ready.load(std::memory_order_acquire); ++FWritten) {
            const Event& event = FEvents[FWritten];
            std::snprintf(line, sizeof line, "%s %.6f %lld\n",
                          kStageNames[static_cast<std::size_t>(event.stage)],
                          static_cast<double>(event.nanoseconds) / 1e9, static_cast<long long>(event.value));
            FLog << line;
        }
        FLog.flush();
    }

    std::unique_ptr<Event[]> FEvents;
    std::atomic<std::size_t> FNext{0};
    std::size_t FWritten = 0; // writer thread
    std::atomic<std::int64_t> FEncoded{0};
    std::ofstream FLog;
    std::ofstream FSent;
    std::int64_t FSentTotal = 0;
    std::jthread FWriter;
};

std::unique_ptr<Trace> startTrace() {
    const char* path = std::getenv("VELMARU_LATENCY_TRACE");
    return path && *path ? std::make_unique<Trace>(path) : nullptr;
}

// Made before main() runs, so the sound threads only ever read the pointer.
const std::unique_ptr<Trace> trace = startTrace();

} // namespace

void noteBlock(BlockStage stage, const std::uint8_t* block, std::size_t bytes) {
    if (trace)
        trace->note(stage == BlockStage::Captured ? Stage::Captured : Stage::Mixed,
                    levels::peakOf(reinterpret_cast<const std::int16_t*>(block), bytes / 2));
}

void noteEncoded(std::size_t bytes) {
    if (trace)
        trace->note(Stage::Encoded, trace->addEncoded(bytes));
}

void noteSent(const char* data, std::size_t bytes) {
    if (trace)
        trace->note(Stage::Sent, trace->addSent(data, bytes));
}

} // namespace velmaru::latency_trace
