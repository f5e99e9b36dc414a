/*
 * Clamps text-picture scales and sizes to the limits in the header, and holds one process-wide set
 * of text picture services. Installing and reading both copy the whole struct under a single
 * mutex, so a reader sees either the old set or the new one.
 */
#include "model/text_picture_services.h"

#include <cmath>
#include <mutex>

namespace viv {
namespace {

std::mutex gLock;
TTextPictureServices gServices;

}  // namespace

double LimitTextScale(double s, double w1, double h1) {
  if (!std::isfinite(s) || s <= 0 || !std::isfinite(w1) || !std::isfinite(h1)) return s;
  // Each halving halves the sides; the count only guards against sizes of no use.
  for (int i = 0; i < 2100; ++i) {
    // For example, with w1 = 40000, h1 = 10 and s = 1, the width passes 30000; one halving gives
    // 20000 by 5, and the loop stops.
    bool tooLarge = s * h1 > kMaxTextPictureSide || s * w1 > kMaxTextPictureSide ||
                    s * s * w1 * h1 > kMaxTextPicturePixels;
    if (!tooLarge) break;
    s /= 2;
  }
  return s;
}

bool TextPictureSizeAllowed(double width, double height) {
  return width >= 1 && height >= 1 && width <= kMaxTextPictureSide &&
         height <= kMaxTextPictureSide && width * height <= kMaxTextPicturePixels;
}

void InstallTextPictureServices(const TTextPictureServices& services) {
  std::lock_guard guard(gLock);
  gServices = services;
}

TTextPictureServices TextPictureServices() {
  std::lock_guard guard(gLock);
  return gServices;
}

}  // namespace viv
