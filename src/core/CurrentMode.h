#pragma once

#include <cstdint>

namespace velmaru {

// The encoding engines, in their fixed order: the gogo bridge, LAME, the in-process MP3 encoder,
// Ogg Vorbis, AAC and Ogg Opus.
enum class TCurrentMode { cmMP3, cmLame, cmACM, cmOgg, cmAAC, cmOpus };

// The engines whose stream is made of Ogg pages: its mount ends in ".ogg" and its header pages are
// kept for listeners who join late.
constexpr bool makesOggPages(TCurrentMode mode) {
    return mode == TCurrentMode::cmOgg || mode == TCurrentMode::cmOpus;
}

// A set of engines, one bit each (1, 2, 4, 8, 16, 32); `EnableEncode` holds the engines found.
class TEncodeSet {
public:
    constexpr TEncodeSet() = default;

    constexpr bool contains(TCurrentMode mode) const { return (FBits & bit(mode)) != 0; }
    constexpr void include(TCurrentMode mode) { FBits |= bit(mode); }
    constexpr void exclude(TCurrentMode mode) { FBits &= ~bit(mode); }
    constexpr bool empty() const { return FBits == 0; }
    constexpr std::uint32_t bits() const { return FBits; }

private:
    static constexpr std::uint32_t bit(TCurrentMode mode) { return 1u << static_cast<unsigned>(mode); }
    std::uint32_t FBits = 0;
};

} // namespace velmaru
