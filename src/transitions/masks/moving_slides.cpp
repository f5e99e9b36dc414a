/*
 * Moves the new slide in from one side. Moved gives the distance travelled so far. NewOffset turns
 * it into a signed offset that starts a full extent off the area and reaches zero at progress 1.
 * Draw shifts each tile by that offset, clips it to the area and samples the texture at the
 * unshifted point. TPushFilter reports an offset of the same distance that moves the old slide the
 * same way.
 */
#include "transitions/masks/moving_slides.h"

#include <algorithm>

namespace viv {

TSlideFilter::TSlideFilter(int direction) : fDirection(std::clamp(direction, 1, 4)) {}

double TSlideFilter::Moved() const {
  double extent = fDirection <= 2 ? fArea.Width() : fArea.Height();
  return Progress() * extent;
}

TPointF TSlideFilter::NewOffset() const {
  double extent = fDirection <= 2 ? fArea.Width() : fArea.Height();
  double o = Moved();
  switch (fDirection) {
    // Width 800 at progress 0.25 gives o = 200 and an offset of −600, left of its place.
    case 1: return {static_cast<float>(o - extent), 0};
    case 2: return {static_cast<float>(extent - o), 0};
    case 3: return {0, static_cast<float>(o - extent)};
    default: return {0, static_cast<float>(extent - o)};
  }
}

bool TSlideFilter::Draw(TTileTarget& target, bool) {
  TPointF offset = NewOffset();
  double dx = offset.X, dy = offset.Y;
  bool ok = true;
  for (const TSlideTile& tile : target.Tiles()) {
    // The tile where it lands, kept within the area: a moving slide does
    // not spill over the frame around it.
    double l = std::max<double>(tile.Rect.Left + dx, fArea.Left);
    double r = std::min<double>(tile.Rect.Right + dx, fArea.Right);
    double t = std::max<double>(tile.Rect.Top + dy, fArea.Top);
    double b = std::min<double>(tile.Rect.Bottom + dy, fArea.Bottom);
    // A tile shifted wholly outside the area is skipped.
    if (l >= r || t >= b) continue;
    auto corner = [&](double x, double y) {
      TTileVertex v = TTileTarget::At(static_cast<float>(x), static_cast<float>(y), 255);
      // Subtracting the shift samples the slide where the point lay before moving, so a clipped
      // edge still shows the matching part.
      v.U = static_cast<float>(x - dx);
      v.V = static_cast<float>(y - dy);
      return v;
    };
    ok = target.DrawInTile(tile, {corner(l, t), corner(r, t), corner(r, b), corner(l, b)}) && ok;
  }
  return ok;
}

TPointF TPushFilter::PushOffset() const {
  auto o = static_cast<float>(Moved());
  switch (fDirection) {
    // Direction 1 brings the new slide from the left, so the old one is pushed right by the same
    // distance.
    case 1: return {o, 0};
    case 2: return {-o, 0};
    case 3: return {0, o};
    default: return {0, -o};
  }
}

}  // namespace viv
