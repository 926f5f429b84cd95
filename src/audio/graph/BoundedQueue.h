/*
 * Ring of cells, each with a sequence number that tells whose turn it is. A cell whose sequence
 * equals position pos is free for the producer claiming pos; once filled, it holds pos + 1 for the
 * consumer of pos. Producers and consumers claim a position by compare-and-swap on the tail or
 * head. They then publish the cell with a release store of its sequence, which the other side
 * reads with acquire.
 */
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace velmaru {

// Lock-free bounded multi-producer multi-consumer FIFO (sequence-numbered ring cells). A full queue
// refuses the push instead of waiting, so a real-time producer never blocks.
template <typename T, std::size_t Capacity> class BoundedQueue {
    // Positions map to cells with the mask Capacity - 1, which needs a power of two.
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    BoundedQueue() {
        // Cell i starts ready for the push at position i.
        for (std::size_t i = 0; i < Capacity; ++i)
            FCells[i].sequence.store(i, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Gives the value back when the queue is full.
    std::optional<T> push(T value) {
        std::size_t pos = FTail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = FCells[pos & (Capacity - 1)];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            // The signed difference stays correct when the size_t counters wrap.
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                // On failure, compare_exchange_weak loads the current tail into pos, and the loop
                // retries with it.
                if (FTail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    cell.value = std::move(value);
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return std::nullopt;
                }
            } else if (diff < 0) {
                // The cell still holds the previous lap's value, so the queue is full. For
                // example, with capacity 4 and nothing popped, a push at pos 4 finds cell 0 at
                // sequence 1.
                return std::optional<T>(std::move(value));
            } else {
                // Another producer took this position; start over from the current tail.
                pos = FTail.load(std::memory_order_relaxed);
            }
        }
    }

    std::optional<T> pop() {
        std::size_t pos = FHead.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = FCells[pos & (Capacity - 1)];
            const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
            // A consumer at pos waits for the sequence pos + 1 that the producer's store sets.
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
            if (diff == 0) {
                if (FHead.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    std::optional<T> result(std::move(cell.value));
                    // The moved-from value is reset so the cell holds nothing that belongs to the
                    // popped element.
                    cell.value = T();
                    // The cell is marked free for the push one lap later; for example, with
                    // capacity 4, popping position 1 sets sequence 5 for the push at position 5.
                    cell.sequence.store(pos + Capacity, std::memory_order_release);
                    return result;
                }
            } else if (diff < 0) {
                // No producer has filled this position yet, so the queue is empty.
                return std::nullopt;
            } else {
                pos = FHead.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        T value{};
    };
    std::array<Cell, Capacity> FCells;
    // Head and tail sit on separate 64-byte lines so producers and consumers do not contend for
    // the same cache line.
    alignas(64) std::atomic<std::size_t> FTail{0};
    alignas(64) std::atomic<std::size_t> FHead{0};
};

} // namespace velmaru
