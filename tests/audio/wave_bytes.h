// RIFF WAVE files assembled byte by byte for the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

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

// Frame n of the counter sound: left 1 + n mod 20000, right its negative, so every
// frame read back tells where it came from.
int16_t CounterLeft(int64_t frame);
// `frames` frames of the counter sound as 44100 Hz stereo 16-bit.
std::string CounterWave(int64_t frames);

// Sound tests on the real clock wait for decoding and thread hand-overs, which
// ThreadSanitizer slows down several times: their bounds on holes and waits
// grow by this factor there.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kRealTimeSlowdown = 4;
#else
inline constexpr int kRealTimeSlowdown = 1;
#endif

// Polls `done` every 10 ms while a real-time device makes progress; false when it
// has made none for 20 s.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace viv::test
