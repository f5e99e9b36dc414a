/*
 * Blends one straight-alpha 0xAARRGGBB colour over another in integer arithmetic, dividing by 256
 * where the exact formula divides by 255. An opaque destination takes a short linear blend.
 * Otherwise the result alpha is computed first, and each channel is divided by it through a 16.16
 * reciprocal and clamped.
 */
#include "text/raster/compositing.h"

#include <algorithm>

namespace viv {
namespace {

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

uint32_t CompositeOver(uint32_t source, uint32_t destination) {
  const int a = Channel(source, 24), b = Channel(destination, 24);
  if (a == 0) return destination;
  // An opaque source or a fully transparent destination is simply replaced by the source.
  if (a == 255 || b == 0) return source;
  uint32_t result = 0;
  if (b == 255) {
    for (int shift = 0; shift < 24; shift += 8) {
      int s = Channel(source, shift), d = Channel(destination, shift);
      // Example: s = 255, d = 0, a = 128 gives 0 + 128·255/256 = 127.
      result |= static_cast<uint32_t>(d + (a * (s - d)) / 256) << shift;
    }
    return result | 0xFF000000u;
  }
  // Result alpha a + b − ab: with a = b = 128 this gives 128 + 128 − 64 = 192. f is at least 1
  // here because a is not zero.
  const int f = a + b - (b * a) / 256;
  const int64_t reciprocal = 65536 / f;
  for (int shift = 0; shift < 24; shift += 8) {
    int s = Channel(source, shift), d = Channel(destination, shift);
    int64_t value = reciprocal * (b * d + a * (s - (b * d) / 256)) / 65536;
    // The truncations can carry a channel one step past the top.
    result |= static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255)) << shift;
  }
  return result | static_cast<uint32_t>(std::min(f, 255)) << 24;
}

}  // namespace viv
