#include "engine/composition/slide_area.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

// Step 2: the native size fitted into the window, never enlarged.
void FitNative(const TSlideAreaRules& r, double& w, double& h) {
  double nativeW = std::max(r.NativeWidth, 1), nativeH = std::max(r.NativeHeight, 1);
  double windowW = r.WindowWidth, windowH = std::max(r.WindowHeight, 1);
  if (windowW / windowH >= nativeW / nativeH) {
    h = std::min<double>(r.NativeHeight, r.WindowHeight);
    w = Round(h * nativeW / nativeH);
  } else {
    w = std::min<double>(r.NativeWidth, r.WindowWidth);
    h = Round(w * nativeH / nativeW);
  }
}

// Step 3: the box of the show's aspect inside (or covering) the window.
void FitAspect(const TSlideAreaRules& r, double& w, double& h) {
  double hs = r.HorizontalScale > 0 ? r.HorizontalScale : 100;
  double vs = r.VerticalScale > 0 ? r.VerticalScale : 100;
  double windowW = r.WindowWidth * 100.0 / hs, windowH = r.WindowHeight * 100.0 / vs;
  w = Round(windowH * r.Aspect);
  h = windowH;
  if (w > 0 && h > 0) {
    // Quotients in single precision, as the scale factors have always been.
    float qw = static_cast<float>(windowW) / static_cast<float>(w);
    float qh = static_cast<float>(windowH) / static_cast<float>(h);
    float d =
        r.Cover ? 1.0f / std::min(static_cast<float>(w / windowW), static_cast<float>(h / windowH))
                : std::min(qw, qh);
    if (d != 1.0f) {
      w *= d;
      h *= d;
    }
  }
  w = Round(w * hs / 100);
  h = Round(h * vs / 100);
}

}  // namespace

TSlideArea ComputeSlideArea(const TSlideAreaRules& rules) {
  TSlideArea area;
  if (rules.WindowWidth <= 0 || rules.WindowHeight <= 0) return area;
  double w = 0, h = 0;
  if (rules.FixedSize)
    FitNative(rules, w, h);
  else
    FitAspect(rules, w, h);
  auto width = static_cast<int32_t>(std::clamp(w, 0.0, 1e9));
  auto height = static_cast<int32_t>(std::clamp(h, 0.0, 1e9));
  // An odd side smaller than the window grows by one, so the area centres on whole pixels.
  if (width % 2 != 0 && width < rules.WindowWidth) ++width;
  if (height % 2 != 0 && height < rules.WindowHeight) ++height;
  area.Width = width;
  area.Height = height;
  int32_t left = Round(rules.WindowWidth / 2.0 - width / 2.0);
  int32_t top = Round(rules.WindowHeight / 2.0 - height / 2.0);
  TPixelRect rect{std::max(left, 0), std::max(top, 0), std::min(rules.WindowWidth, left + width),
                  std::min(rules.WindowHeight, top + height)};
  area.Rect = rect.IsEmpty() ? TPixelRect{} : rect;
  return area;
}

}  // namespace viv
