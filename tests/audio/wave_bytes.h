// RIFF WAVE files assembled byte by byte for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "audio/decoders/media_info.h"

namespace viv::test {

std::string Le16(uint16_t v);
std::string Le32(uint32_t v);
// id, little-endian size, payload (no padding added).
std::string Chunk(std::string_view id, std::string_view payload, uint32_t claimedSize);
std::string Chunk(std::string_view id, std::string_view payload);
// The 16 bytes of a format chunk's fixed part.
std::string FormatBytes(const TWaveFormat& f);
// "RIFF", size, "WAVE" and the chunks given.
std::string Riff(std::string_view chunks);
// A plain file: format chunk then data chunk.
std::string WaveFile(const TWaveFormat& f, std::string_view data);
// Little-endian 16-bit samples.
std::string Samples16(std::initializer_list<int16_t> samples);

}  // namespace viv::test
