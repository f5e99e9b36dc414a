#include "video/sources/frame_source.h"

#include <string>

#include "base/log.h"

namespace viv {

bool FrameSizeAllowed(int64_t width, int64_t height, std::string_view name) {
  if (width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
      width * height <= kMaxFramePixels)
    return true;
  LogLine("Video \"" + std::string(name) + "\" refused: frame size " + std::to_string(width) +
          " x " + std::to_string(height) + " outside " + std::to_string(kMaxFrameSide) +
          " pixels a side and " + std::to_string(kMaxFramePixels) + " pixels");
  return false;
}

}  // namespace viv
