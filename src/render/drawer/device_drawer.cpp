/*
 * Draws items inside frames guarded by one recursive lock shared by the whole process, and maps
 * logical coordinates to target pixels through the view and the offset. It also builds borders out
 * of solid boxes. An outer DrawItem locks the frame, begins it, draws and ends it; a call made
 * during a frame only draws.
 */
#include "render/drawer/device_drawer.h"

#include <cmath>

#include "render/drawer/box_fill.h"

namespace viv {

std::recursive_mutex& DrawingLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool TDeviceDrawer::DrawItem(TDrawItem& item) {
  // A call from inside a frame skips the lock, BeginDraw and EndDraw, and restores the count even
  // when drawing raises.
  if (fNesting > 0) {
    if (!IsReady()) return false;
    ++fNesting;
    try {
      DrawReadyItem(item);
    } catch (...) {
      --fNesting;
      throw;
    }
    --fNesting;
    return true;
  }
  std::lock_guard guard(DrawingLock());
  bool result = false;
  fNesting = 1;
  try {
    // When BeginDraw fails or the screen is not ready, the result stays false and EndDraw is
    // skipped, but FrameDone is still called.
    if (BeginDraw() && IsReady()) {
      DrawReadyItem(item);
      result = EndDraw();
    }
  } catch (...) {
    // The frame as far as it was drawn still ends; the item still hears of it.
    EndDraw();
    fNesting = 0;
    item.FrameDone(*this);
    throw;
  }
  // fNesting is reset before FrameDone, so a DrawItem called from there takes the outer path and
  // locks again while the guard is still held.
  fNesting = 0;
  item.FrameDone(*this);
  return result;
}

void TDeviceDrawer::SetLogicalView(const TRectF& rect, TSizeF size, bool clear,
                                   const TVec3& scale) {
  fView = {rect, size, scale};
  fViewSet = true;
  if (clear) Clear(0xFF000000, false);
}

TVec3 TDeviceDrawer::ToPixels(const TVec3& point) const {
  // With view left 100, scale 2 and target left 10, x = 150 maps to 10 + 50 × 2 = 110. Depth is
  // only scaled.
  return {static_cast<float>(fTargetRect.Left) + (point.X - fView.Rect.Left) * fView.Scale.X +
              fOffset.X,
          static_cast<float>(fTargetRect.Top) + (point.Y - fView.Rect.Top) * fView.Scale.Y +
              fOffset.Y,
          point.Z * fView.Scale.Z};
}

TVec3 TDeviceDrawer::ToPixelVector(const TVec3& vector) const {
  return {vector.X * fView.Scale.X, vector.Y * fView.Scale.Y, vector.Z * fView.Scale.Z};
}

TRef<TBitmap> TDeviceDrawer::CaptureBitmap() {
  // The right and bottom edges serve as the width and height. An empty size or a failed capture
  // gives null.
  int32_t width = fTargetRect.Right, height = fTargetRect.Bottom;
  if (width <= 0 || height <= 0) return nullptr;
  auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  return CaptureFrame(*bitmap) ? bitmap : nullptr;
}

bool TDeviceDrawer::DrawBorder(const TPlacementFrame& frame, TPointF outerOrigin, bool antialias,
                               uint32_t colour, float opacity, TSizeF innerSize,
                               TSizeF outerSize) {
  // Half the size difference on each side: an outer 100 × 80 around an inner 80 × 70 gives tx = 10
  // and ty = 5.
  float tx = (outerSize.Width - innerSize.Width) / 2, ty = (outerSize.Height - innerSize.Height) / 2;
  if (tx <= 0 && ty <= 0) return true;
  TBoxFill fill{8, colour, colour, opacity, 0};
  float x0 = outerOrigin.X, y0 = outerOrigin.Y, w = outerSize.Width, h = outerSize.Height;
  // Each strip ramps only its outer edge; inner edges meet the picture.
  struct TStrip {
    float X, Y, W, H;
    uint8_t Edges;
  };
  // The side strips span only between the top and bottom strips, so no corner is drawn twice.
  const TStrip strips[4] = {
      {x0, y0, w, ty, static_cast<uint8_t>(kEdgeLeft | kEdgeTop | kEdgeRight)},
      {x0, y0 + h - ty, w, ty, static_cast<uint8_t>(kEdgeLeft | kEdgeBottom | kEdgeRight)},
      {x0, y0 + ty, tx, h - 2 * ty, kEdgeLeft},
      {x0 + w - tx, y0 + ty, tx, h - 2 * ty, kEdgeRight},
  };
  bool ok = true;
  for (const TStrip& strip : strips) {
    if (strip.W <= 0 || strip.H <= 0) continue;
    fill.Edges = antialias ? strip.Edges : 0;
    // DrawBox comes before &&, so every strip is still drawn after one of them fails.
    ok = DrawBox(frame.Point(strip.X, strip.Y), {strip.W, strip.H}, fill, frame.AxisY,
                 frame.AxisX) && ok;
  }
  return ok;
}

}  // namespace viv
