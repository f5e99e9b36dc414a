// Items placed at an anchor of a rectangle: a corner, an edge's middle or the
// centre, moved inwards by an offset in percent.
#pragma once

#include <cstdint>
#include <string>

#include "render/device/device.h"

namespace viv {

enum class TAnchor : int32_t {
  LeftTop = 0,
  Top = 1,
  RightTop = 2,
  Right = 3,
  RightBottom = 4,
  Bottom = 5,
  LeftBottom = 6,
  Left = 7,
  Centre = 8,
};

// Codes outside 0 to 8 are the centre.
TAnchor AnchorFromCode(int32_t code);
// The logo's position codes: 0 left, 1 top, 2 right, 3 bottom, 5 left-top,
// 6 right-top, 7 right-bottom, 8 left-bottom, anything else the centre.
TAnchor LogoAnchor(int32_t code);
// The navigation panel's "opt_cp" words, without regard to case; the centre otherwise.
TAnchor PanelAnchor(const std::string& word);

TPixelRect PlaceAtAnchor(TAnchor anchor, double offset, int32_t width, int32_t height,
                         const TPixelRect& rect);

}  // namespace viv
