// The slide area: the rectangle of the window in which slides are drawn.
#pragma once

#include <cstdint>

#include "render/device/device.h"

namespace viv {

struct TSlideAreaRules {
  int32_t WindowWidth = 0, WindowHeight = 0;
  double HorizontalScale = 100, VerticalScale = 100;  // percent
  double Aspect = 16.0 / 9.0;                         // the show's width / height
  bool Cover = false;  // the smallest box of the show's aspect covering the window
  // Fit the native size without enlarging it.
  bool FixedSize = false;
  int32_t NativeWidth = 0, NativeHeight = 0;
};

struct TSlideArea {
  int32_t Width = 0, Height = 0;  // may exceed the window when covering
  TPixelRect Rect;                // centred, inside the window
};

TSlideArea ComputeSlideArea(const TSlideAreaRules& rules);

}  // namespace viv
