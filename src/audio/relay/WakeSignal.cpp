#include "audio/relay/WakeSignal.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmaru {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

namespace {

long futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation | FUTEX_PRIVATE_FLAG, value,
                   timeout, nullptr, 0);
}

} // namespace

void WakeSignal::post() {
    // Already 1: the waiter has not taken the last post yet, so it will not sleep before it looks.
    if (FPosted.exchange(1, std::memory_order_acq_rel) == 0)
        futex(FPosted, FUTEX_WAKE, 1, nullptr);
}

void WakeSignal::waitFor(std::chrono::milliseconds timeout) {
    if (FPosted.exchange(0, std::memory_order_acq_rel) == 1)
        return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec relative{static_cast<time_t>(seconds.count()),
                            static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    // Sleeps only while the word is still 0: a post between the exchange and here returns at once.
    futex(FPosted, FUTEX_WAIT, 0, &relative);
    // The post that woke us counts as taken; pairs with the poster's release.
    FPosted.exchange(0, std::memory_order_acq_rel);
}

} // namespace velmaru
