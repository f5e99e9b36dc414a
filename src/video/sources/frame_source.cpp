/*
 * Helpers shared by the frame sources: a grey lookup table built once, the BT.601 grey of one B,
 * G, R pixel, and the size check each source applies before it accepts a file.
 */
#include "video/sources/frame_source.h"

#include <string>

#include "base/log.h"

namespace viv {
namespace {

// Limited-range grey: 0 ... 255 onto 16 ... 235.
constexpr double kLimitedScale = 0.8588235294117647;
constexpr double kLimitedOffset = 16;

}  // namespace

const std::array<uint16_t, 256>& GreyTable() {
  // Built on the first call by a static initialiser, which the language runs only once even across
  // threads, so every caller gets the same table.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> made{};
    for (int i = 0; i < 256; ++i) {
      // Worked example: i = 0 gives e = 16, which is stored as 4 x 32 + 2 x 2049 = 4226.
      int e = static_cast<int>(i * kLimitedScale + kLimitedOffset);
      made[static_cast<size_t>(i)] = static_cast<uint16_t>((e / 4) * 32 + (e / 8) * 2049);
    }
    return made;
  }();
  return table;
}

uint8_t GreyOfBgra(const uint8_t* pixel) {
  // BT.601 weights, in thousandths.
  int grey = (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114 + 500) / 1000;
  return static_cast<uint8_t>(grey);
}

bool FrameSizeAllowed(int64_t width, int64_t height, std::string_view name) {
  // Both sides are bounded before they are multiplied, so the product cannot overflow.
  if (width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
      width * height <= kMaxFramePixels)
    return true;
  LogLine("Video \"" + std::string(name) + "\" refused: frame size " + std::to_string(width) +
          " x " + std::to_string(height) + " outside " + std::to_string(kMaxFrameSide) +
          " pixels a side and " + std::to_string(kMaxFramePixels) + " pixels");
  return false;
}

}  // namespace viv
