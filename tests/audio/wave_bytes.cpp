/*
 * Builds RIFF WAVE files as strings for the tests: Le16 and Le32 write integers low byte first,
 * Chunk puts an id and a size before a payload, and Riff wraps chunks after the WAVE tag. WaveFile
 * puts a format chunk before the data chunk, and CounterWave fills that data with frames that
 * encode their own index.
 */
#include "wave_bytes.h"

#include <cstring>

namespace viv::test {

std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v) {
  return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16));
}

std::string Chunk(std::string_view id, std::string_view payload, uint32_t claimedSize) {
  return std::string(id) + Le32(claimedSize) + std::string(payload);
}

std::string Chunk(std::string_view id, std::string_view payload) {
  return Chunk(id, payload, static_cast<uint32_t>(payload.size()));
}

std::string FormatBytes(const TWaveFormat& f) {
  return Le16(f.FormatTag) + Le16(f.Channels) + Le32(f.SamplesPerSec) + Le32(f.AvgBytesPerSec) +
         Le16(f.BlockAlign) + Le16(f.BitsPerSample);
}

std::string Riff(std::string_view chunks) {
  // The size counts the 4-byte WAVE tag plus the chunks, so 20 bytes of chunks give 24.
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + std::string(chunks);
}

std::string WaveFile(const TWaveFormat& f, std::string_view data) {
  return Riff(Chunk("fmt ", FormatBytes(f)) + Chunk("data", data));
}

std::string Samples16(std::initializer_list<int16_t> samples) {
  std::string out;
  for (int16_t s : samples) out += Le16(static_cast<uint16_t>(s));
  return out;
}

// Runs from 1 to 20000 and then wraps, never 0, so a frame's left value and its negative always
// differ.
int16_t CounterLeft(int64_t frame) { return int16_t(1 + frame % 20000); }

std::string CounterWave(int64_t frames) {
  std::string data(size_t(frames) * 4, '\0');
  for (int64_t n = 0; n < frames; ++n) {
    int16_t l = CounterLeft(n), r = int16_t(-l);
    std::memcpy(&data[size_t(n) * 4], &l, 2);
    std::memcpy(&data[size_t(n) * 4 + 2], &r, 2);
  }
  return WaveFile(MakePcmFormat(2, 44100, 16), data);
}

}  // namespace viv::test
