// The shape of uncompressed sample data handed to the output.
#pragma once

#include <cstdint>

namespace viv {

struct TPcmFormat {
  uint32_t Rate = 44100;  // frames per second
  uint16_t Channels = 2;
  uint16_t Bits = 16;  // 8 (unsigned) or 16 (signed)

  constexpr uint32_t BlockAlign() const { return uint32_t(Channels) * (Bits / 8u); }
  constexpr uint32_t BytesPerSecond() const { return BlockAlign() * Rate; }
  friend bool operator==(const TPcmFormat&, const TPcmFormat&) = default;
};

// What the mixer produces and the music clock counts in: 44100 Hz, stereo, 16-bit.
inline constexpr TPcmFormat kMixingPcm{44100, 2, 16};

}  // namespace viv
