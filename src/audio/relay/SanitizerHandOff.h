#pragma once

// Qt hands a posted event to the receiving thread under a lock of its own event queue. Qt is not
// built with ThreadSanitizer, so that lock is invisible to it: these two calls state the ordering
// the queue guarantees, and compile to nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace velmaru {

// The poster, once `object` is fully built and before it is posted.
inline void markHandedOff([[maybe_unused]] const void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(object));
#endif
}

// The receiver, before it reads `object`.
inline void takeHandedOff([[maybe_unused]] const void* object) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace velmaru
