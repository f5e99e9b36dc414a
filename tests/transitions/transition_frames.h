// Frames of a transition drawn off screen through the scene drawer and read
// back: an old slide and a new slide made of coloured rectangles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "render/device/draw_target.h"
#include "render/drawer/t3d_drawer.h"
#include "transitions/core/draw_filter.h"

namespace viv::test {

inline constexpr uint32_t kOldColour = 0xFFFF0000;  // red
inline constexpr uint32_t kNewColour = 0xFF0000FF;  // blue

// A slide of rectangles in target pixels, drawn in order.
class TRectSlide : public TDrawItem {
 public:
  struct TRect {
    float Left, Top, Right, Bottom;
    uint32_t Colour;
  };
  explicit TRectSlide(std::vector<TRect> rects) : fRects(std::move(rects)) {}
  bool IsChanged() const override { return true; }
  void Draw(TObjectDrawer& drawer) override;
  void FrameDone(TObjectDrawer&) override {}

 private:
  std::vector<TRect> fRects;
};

class TransitionFrames : public ::testing::Test {
 protected:
  void Open(int32_t width, int32_t height);
  // Initialises the filter for the whole target (edge in pixels, 1000 ms) and
  // draws the frame at the progress.
  TRef<TBitmap> Frame(TDrawFilter& filter, double progress);
  // The same with an initialised filter.
  TRef<TBitmap> Draw(TDrawFilter& filter, double progress);
  // The share of the new slide (blue) in a pixel of the frame, 0 to 1.
  static double NewShare(const TBitmap& frame, int32_t x, int32_t y);
  // Writes the frame as a PNG when VIV_TRANSITION_FRAMES names a folder.
  static void Keep(const TBitmap& frame, const std::string& name);

  int32_t fWidth = 0, fHeight = 0;
  double fEdge = 0;
  TRef<TOffscreenTarget> fTarget;
  TRef<T3DDrawer> fDrawer;
  TRef<TDrawItem> fOld, fNew;
};

}  // namespace viv::test
