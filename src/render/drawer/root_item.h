// The root of one frame: the slides to show, the transition between the
// first two, and the overlay drawn last.
#pragma once

#include <cstdint>
#include <vector>

#include "model/objects/viv_object.h"
#include "render/drawer/transition_filter.h"

namespace viv {

class TDeviceDrawer;

class TRootItem : public TDrawItem {
 public:
  // Items in drawing order; an entry may be none (nothing in that place).
  std::vector<TRef<TDrawItem>> Items;
  TRef<TTransitionFilter> Filter;
  uint32_t BackgroundColour = 0xFF000000;
  // Paint the target outside the view rectangle when the last entry is none.
  bool PaintOutside = false;
  float SharpenAmount = 0;

  // Changed when the list differs from the last frame's, an item changed, or
  // the filter is another one or has moved on.
  bool IsChanged() const override;
  // Whether what the root draws first hides the whole target, so that
  // nothing drawn under it (a clear) would show.
  bool CoversTarget(TDeviceDrawer& drawer) const;
  void Draw(TObjectDrawer& drawer) override;
  void FrameDone(TObjectDrawer& drawer) override;
  void PrepareFrame(TObjectDrawer& drawer, double time) override;

 private:
  std::vector<TDrawItem*> fPrevious;
  const TTransitionFilter* fPreviousFilter = nullptr;
  double fPreviousProgress = -1;
};

}  // namespace viv
