/*
 * Plays one pad's file into a stream that another thread pulls. play() and stop() only publish a
 * state through an atomic; read() on the reading thread turns a pending Restart into Playing by
 * seeking to the first byte, hands out file bytes, falls Idle at the file's end and scales the
 * 16-bit samples by the gain. An eventfd wakes the reader when a play arrives after it asked for
 * data.
 */
#include "audio/pads/PadSource.h"

#include "audio/graph/FileStream.h"
#include "core/Levels.h"

#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace velmaru {

PadSource::PadSource(std::unique_ptr<FileStream> file, float gain)
    : FFile(std::move(file)), FFormat(FFile->format()), FGain(gain),
      FSignal(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PadSource::~PadSource() {
    if (FSignal >= 0)
        ::close(FSignal);
}

void PadSource::wantData() {
    FDataWanted.store(true, std::memory_order_release);
}

void PadSource::play() {
    FState.store(Restart, std::memory_order_release);
    // The exchange lets only one play per wantData() write the eventfd; without a working eventfd
    // (FSignal below 0) no play signals.
    if (FDataWanted.load(std::memory_order_acquire) && FDataWanted.exchange(false) && FSignal >= 0)
        ::eventfd_write(FSignal, 1);
}

void PadSource::stop() {
    FState.store(Idle, std::memory_order_release);
}

std::size_t PadSource::read(std::uint8_t* out, std::size_t bytes) {
    int state = FState.load(std::memory_order_acquire);
    // A play that lands between the load and the exchange is taken on the next turn.
    while (state == Restart) {
        // A weak exchange may fail spuriously; on failure `state` takes the current value, so a
        // stop() landing here ends the loop as Idle instead of seeking.
        if (FState.compare_exchange_weak(state, Playing, std::memory_order_acq_rel)) {
            FFile->seekBytes(0);
            state = Playing;
        }
    }
    if (state != Playing)
        return 0;
    const std::size_t delivered = FFile->read(out, bytes);
    // A zero-byte read before the end is a stall, not an end: the pad keeps Playing and is read
    // again next time.
    if (delivered == 0 && FFile->ended()) {
        // Only a pad still playing this run falls idle; a new play stays asked for.
        int playing = Playing;
        FState.compare_exchange_strong(playing, Idle, std::memory_order_acq_rel);
        return 0;
    }
    const float gain = FGain.load(std::memory_order_relaxed);
    if (gain != 1.0f) {
        // Samples are counted in whole 16-bit values, so an odd last byte is passed on unscaled.
        const std::size_t count = delivered / sizeof(std::int16_t);
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t sample = 0;
            std::memcpy(&sample, out + i * sizeof sample, sizeof sample);
            sample = levels::toSample(sample * static_cast<double>(gain));
            std::memcpy(out + i * sizeof sample, &sample, sizeof sample);
        }
    }
    return delivered;
}

} // namespace velmaru
