#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The receiver's wire format, shared by the program and velmaru-ctl; plain C++ so that the small
// client needs no Qt.
//
// Both directions carry frames, one after another: a 32-bit identifier, a 32-bit data length and
// that many data bytes; every integer is little-endian. A client sends commands: the identifier is
// the command code, the data its argument. The program answers every command, in order, with a frame
// of the same identifier and exactly 8 data bytes: the result as a signed 64-bit integer. The
// track-end notification is a frame with identifier 0x8100 and no data at all; it may come between a
// command and its answer, and a client tells it apart from an answer by its empty data.
namespace velmaru::receiver {

enum class Command : std::uint32_t {
    OpenFile = 10, // UTF-8 absolute path
    Play = 20,
    Stop = 30,
    Rewind = 40,
    GetPosition = 50,       // → byte position cut to 32 bits, sign-extended
    SetPosition = 60,       // 32-bit byte position
    GetMax = 70,            // → length in bytes cut to 32 bits, sign-extended
    Bytes2Second = 80,      // 32-bit byte count → the 64 bits of an IEEE double
    GetVolume = 90,         // → preamp in dB
    SetVolume = 100,        // 32-bit dB
    TrackEndListener = 110, // 32-bit integer: not 0 registers this connection, 0 registers none
    IsPlaying = 120,        // → 1 playing, 0 not
    ReadTagRecord = 130,    // UTF-8 absolute path → the file's length in whole seconds, 0 unreadable
    // A media player's now-playing notice as UTF-8 text, for the title sources; outside the player's
    // numbers so that they may grow.
    NowPlayingNotice = 1000,
};

// The identifier of the track-end notification frame.
inline constexpr std::uint32_t kTrackEndNotification = 0x8100;
// Commands with no answer of their own, and unknown codes, answer this.
inline constexpr std::int64_t kNoAnswer = 1;

inline constexpr std::size_t kHeaderBytes = 8;
inline constexpr std::uint32_t kAnswerBytes = 8;
// Largest data block either side accepts: a path or a notice fits many times over. A frame that
// announces more ends the connection before anything is allocated for it.
inline constexpr std::uint32_t kMaxDataBytes = 64 * 1024;

struct FrameHeader {
    std::uint32_t identifier = 0;
    std::uint32_t length = 0;
};

inline void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t getU32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t{at[i]} << (8 * i);
    return value;
}

inline void putI64(std::uint8_t* at, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline std::int64_t getI64(const std::uint8_t* at) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t{at[i]} << (8 * i);
    return static_cast<std::int64_t>(bits);
}

inline std::array<std::uint8_t, kHeaderBytes> encodeHeader(FrameHeader header) {
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    putU32(bytes.data(), header.identifier);
    putU32(bytes.data() + 4, header.length);
    return bytes;
}

inline FrameHeader decodeHeader(const std::uint8_t* bytes) {
    return {getU32(bytes), getU32(bytes + 4)};
}

// A whole answer frame.
inline std::array<std::uint8_t, kHeaderBytes + kAnswerBytes> encodeAnswer(std::uint32_t identifier,
                                                                          std::int64_t result) {
    std::array<std::uint8_t, kHeaderBytes + kAnswerBytes> bytes{};
    putU32(bytes.data(), identifier);
    putU32(bytes.data() + 4, kAnswerBytes);
    putI64(bytes.data() + kHeaderBytes, result);
    return bytes;
}

} // namespace velmaru::receiver
