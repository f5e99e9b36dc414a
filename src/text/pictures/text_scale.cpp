#include "text/pictures/text_scale.h"

#include <cmath>

namespace viv {

double LimitTextScale(double s, double width, double height) {
  if (!std::isfinite(s) || s <= 0 || !std::isfinite(width) || !std::isfinite(height)) return s;
  // Each halving halves the sides, so this ends; the count only guards
  // against sizes that are not numbers of any use.
  for (int i = 0; i < 2048; ++i) {
    bool tooLarge = s * height > kMaxTextPictureSide || s * width > kMaxTextPictureSide ||
                    s * s * width * height > kMaxTextPicturePixels;
    if (!tooLarge) break;
    s /= 2;
  }
  return s;
}

bool TextPictureSizeAllowed(double width, double height) {
  return width >= 1 && height >= 1 && width <= kMaxTextPictureSide &&
         height <= kMaxTextPictureSide && width * height <= kMaxTextPicturePixels;
}

}  // namespace viv
