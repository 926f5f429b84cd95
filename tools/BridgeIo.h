#pragma once

// Standard input and output of the encoder bridges: whole reads and writes that ride out EINTR.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace bridge {

// False when standard output is gone.
inline bool writeAll(const void* data, std::size_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, bytes);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads until `bytes` are there or the input ends; returns what it got.
inline std::size_t readFully(void* out, std::size_t bytes) {
    auto* at = static_cast<std::uint8_t*>(out);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(STDIN_FILENO, at + got, bytes - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace bridge
