// What one frame shows: the slide visible at the clock, or the two slides of
// a running transition with its filter, and the overlay above them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/loading/slide_producer.h"
#include "render/drawer/root_item.h"

namespace viv {

struct TComposedFrame {
  std::vector<int64_t> Shown;    // container indexes, drawing order
  TVivFilter* Filter = nullptr;  // the transition drawn, if any
};

// The whole frame: the target cleared to the background colour (unless what
// the root draws first hides it all), then the root.
class TFrameItem : public TDrawItem {
 public:
  TFrameItem(TRootItem& root, uint32_t background) : fRoot(root), fBackground(background) {}
  bool IsChanged() const override { return fRoot.IsChanged(); }
  void Draw(TObjectDrawer& drawer) override;
  void FrameDone(TObjectDrawer& drawer) override { fRoot.FrameDone(drawer); }

 private:
  TRootItem& fRoot;
  uint32_t fBackground;
};

// Fills the root item from the slide list (sorted by index) at the
// containers' clock and sets the shown slides' times; area is the slide
// area's rectangle in the target. False when nothing is to be drawn.
bool ComposeFrame(TRootItem& root, const std::vector<TRef<TDrawContainer>>& list,
                  TDrawItem* overlay, const TPixelRect& area, TComposedFrame* composed = nullptr);

}  // namespace viv
