#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace velmaru {

// A heap copy of sound or encoded bytes handed from one thread to another; whoever holds it owns it,
// so the sender may reuse its own buffer at once.
class HeapBlock {
public:
    HeapBlock() = default;

    static HeapBlock copyOf(const void* data, std::size_t size) {
        HeapBlock block = uninitialised(size);
        if (size > 0)
            std::memcpy(block.FData.get(), data, size);
        return block;
    }
    static HeapBlock zeroed(std::size_t size) {
        HeapBlock block;
        block.FData = std::make_unique<std::uint8_t[]>(size);
        block.FSize = size;
        return block;
    }
    static HeapBlock uninitialised(std::size_t size) {
        HeapBlock block;
        block.FData = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        block.FSize = size;
        return block;
    }

    std::uint8_t* data() { return FData.get(); }
    const std::uint8_t* data() const { return FData.get(); }
    std::int16_t* samples() { return reinterpret_cast<std::int16_t*>(FData.get()); }
    const std::int16_t* samples() const { return reinterpret_cast<const std::int16_t*>(FData.get()); }
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }

private:
    std::unique_ptr<std::uint8_t[]> FData;
    std::size_t FSize = 0;
};

} // namespace velmaru
