#pragma once

#include <cstddef>
#include <cstdint>

namespace velmaru {

// Where encoded stream bytes go on the main thread: the server connection or the stream recording.
// write() throws on failure; the caller reports it.
class EncodedSink {
public:
    virtual ~EncodedSink() = default;
    virtual bool isOpen() const = 0;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

} // namespace velmaru
