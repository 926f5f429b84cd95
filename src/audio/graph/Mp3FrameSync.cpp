#include "audio/graph/Mp3FrameSync.h"

#include <array>

namespace velmaru {
namespace {

// Kilobits per second by bit-rate index, for MPEG-1 and for MPEG-2/2.5, Layer III.
constexpr std::array<int, 16> kMpeg1Kbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 16> kMpeg2Kbps{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int, 3> kMpeg1Rates{44100, 48000, 32000};

// The length of the Layer III frame whose header starts here; nothing when it is no header.
std::optional<std::size_t> frameLength(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 4 > bytes.size() || bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[at + 1] >> 3) & 0x03; // 0: 2.5, 2: 2, 3: 1
    const int layer = (bytes[at + 1] >> 1) & 0x03;   // 1: Layer III
    const int bitrateIndex = bytes[at + 2] >> 4;
    const int rateIndex = (bytes[at + 2] >> 2) & 0x03;
    const int padding = (bytes[at + 2] >> 1) & 0x01;
    if (version == 1 || layer != 1 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[static_cast<std::size_t>(bitrateIndex)];
    if (kbps == 0)
        return std::nullopt;
    const int rate = kMpeg1Rates[static_cast<std::size_t>(rateIndex)] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    return static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + padding);
}

} // namespace

std::optional<std::size_t> firstMp3Frame(std::span<const std::uint8_t> bytes, std::size_t from) {
    for (std::size_t at = from; at + 4 <= bytes.size(); ++at) {
        const std::optional<std::size_t> length = frameLength(bytes, at);
        if (!length)
            continue;
        const std::size_t next = at + *length;
        if (next + 4 > bytes.size() || frameLength(bytes, next))
            return at;
    }
    return std::nullopt;
}

} // namespace velmaru
