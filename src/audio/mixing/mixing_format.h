// The one PCM format everything is mixed in, and times as byte positions in it.
#pragma once

#include <cstdint>

namespace viv {

inline constexpr int32_t kMixRate = 44100;
inline constexpr int32_t kMixChannels = 2;
inline constexpr int32_t kMixBits = 16;
inline constexpr int32_t kMixFrameBytes = 4;
inline constexpr int64_t kMixBytesPerSecond = 176400;

// The byte position of t ms, always a whole frame: floor(t * 176400 / 4000) * 4.
constexpr int64_t MixBytes(int64_t ms) {
  const int64_t scaled = ms * kMixBytesPerSecond;
  constexpr int64_t kUnit = 1000 * kMixFrameBytes;
  int64_t frames = scaled / kUnit;
  if (scaled % kUnit != 0 && scaled < 0) --frames;  // floor, also before the start
  return frames * kMixFrameBytes;
}

}  // namespace viv
