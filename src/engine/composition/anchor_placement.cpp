/*
 * Maps position codes and words to the nine anchors and places a box of a given size at an anchor
 * of a rectangle. PointOf works on a scale from -100 (left or top edge) through 0 (centre) to 100
 * (right or bottom edge): it gives the rectangle's point, moved inwards by the offset, and the
 * point of the box that sits on it. PlaceAtAnchor turns both into pixels.
 */
#include "engine/composition/anchor_placement.h"

#include <cmath>

#include "base/text.h"

namespace viv {
namespace {

struct TAnchorPoint {
  double PX, PY, AX, AY;
};

// The offset moves the point inwards, so LeftTop with o = 10 gives PX = -90. The centre ignores
// the offset.
TAnchorPoint PointOf(TAnchor anchor, double o) {
  switch (anchor) {
    case TAnchor::LeftTop: return {o - 100, o - 100, -100, -100};
    case TAnchor::Top: return {0, o - 100, 0, -100};
    case TAnchor::RightTop: return {100 - o, o - 100, 100, -100};
    case TAnchor::Right: return {100 - o, 0, 100, 0};
    case TAnchor::RightBottom: return {100 - o, 100 - o, 100, 100};
    case TAnchor::Bottom: return {0, 100 - o, 0, 100};
    case TAnchor::LeftBottom: return {o - 100, 100 - o, -100, 100};
    case TAnchor::Left: return {o - 100, 0, -100, 0};
    case TAnchor::Centre: break;
  }
  return {0, 0, 0, 0};
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

TAnchor AnchorFromCode(int32_t code) {
  // The cast relies on the enum's values running 0 to 8 in this order.
  return code >= 0 && code <= 8 ? static_cast<TAnchor>(code) : TAnchor::Centre;
}

TAnchor LogoAnchor(int32_t code) {
  switch (code) {
    case 0: return TAnchor::Left;
    case 1: return TAnchor::Top;
    case 2: return TAnchor::Right;
    case 3: return TAnchor::Bottom;
    case 5: return TAnchor::LeftTop;
    case 6: return TAnchor::RightTop;
    case 7: return TAnchor::RightBottom;
    case 8: return TAnchor::LeftBottom;
    default: return TAnchor::Centre;
  }
}

TAnchor PanelAnchor(const std::string& word) {
  static const char* const kWords[] = {"Left-Top",    "Top",          "Right-Top",
                                       "Right",       "Right-Bottom", "Bottom",
                                       "Left-Bottom", "Left",         "Center"};
  // The words are in the enum's order, so the index found is the anchor itself.
  for (int32_t i = 0; i < 9; ++i)
    if (SameText(word, kWords[i])) return static_cast<TAnchor>(i);
  return TAnchor::Centre;
}

TPixelRect PlaceAtAnchor(TAnchor anchor, double offset, int32_t width, int32_t height,
                         const TPixelRect& rect) {
  TAnchorPoint p = PointOf(anchor, offset);
  // Example: a rect starting at 0 and 200 wide, a box 20 wide, RightTop with offset 10. PX = 90
  // gives round(1.9 * 100) = 190, and AX = 100 takes off the full 20, so left = 170 and the box
  // ends 10 px inside.
  int32_t left =
      rect.Left + Round((p.PX / 100 + 1) * rect.Width() / 2) - Round(width * (p.AX + 100) / 200);
  int32_t top =
      rect.Top + Round((p.PY / 100 + 1) * rect.Height() / 2) - Round(height * (p.AY + 100) / 200);
  return {left, top, left + width, top + height};
}

}  // namespace viv
