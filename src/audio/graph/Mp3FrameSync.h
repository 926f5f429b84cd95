#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmaru {

// Where the first MPEG audio frame at or after `from` starts: a valid frame header followed by
// another one exactly a frame later (or the end of the bytes), so that a stray 0xFF inside a tag
// is not taken for one. Used to step over an ID3 tag whose stated size is wrong.
std::optional<std::size_t> firstMp3Frame(std::span<const std::uint8_t> bytes, std::size_t from);

} // namespace velmaru
