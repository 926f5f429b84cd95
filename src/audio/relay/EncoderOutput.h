#pragma once

#include <cstddef>
#include <cstdint>

namespace velmaru {

// Where the relay loop hands each mixed block while a broadcast runs: the running encoder and the
// WAVE recording. Called on the relay thread; must not block.
class EncoderOutput {
public:
    virtual ~EncoderOutput() = default;
    // Only while the server connection is up does the mix go anywhere.
    virtual bool connected() const = 0;
    virtual void write(const std::uint8_t* block, std::size_t bytes) = 0;
};

} // namespace velmaru
