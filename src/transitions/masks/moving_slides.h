// The new slide moving in over the old one (slide-in), or pushing the old
// one out ahead of it (push).
#pragma once

#include "transitions/core/draw_filter.h"

namespace viv {

class TSlideFilter : public TDrawFilter {
 public:
  // Direction kind 1 from the left, 2 from the right, 3 from the top, 4 from the bottom.
  explicit TSlideFilter(int direction);

  bool Draw(TTileTarget& target, bool second) override;
  bool DrawsInPlace() const override { return true; }
  // Where the new slide lies from its place, in pixels.
  TPointF NewOffset() const;
  int Direction() const { return fDirection; }

 protected:
  // The distance moved so far: progress × the area's extent along the movement.
  double Moved() const;
  int fDirection;
};

class TPushFilter : public TSlideFilter {
 public:
  using TSlideFilter::TSlideFilter;
  TKind Kind() const override { return TKind::Push; }
  TPointF PushOffset() const override;
};

}  // namespace viv
