// Painting bar textures into a bitmap: pieces of textures stretched or tiled
// into rectangles, and the finished bar scaled over its target. Every
// rectangle is clipped to its bitmap, since the description's numbers are
// the show's and may point anywhere.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace viv {

// A rectangle: from (X, Y), W wide and H high.
struct TNavRect {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  bool Contains(int32_t x, int32_t y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
  friend bool operator==(const TNavRect&, const TNavRect&) = default;
};

// "Over" blending of straight-alpha 0xAARRGGBB colours; opacity 0 to 1 applies to top.
uint32_t BlendOver(uint32_t bottom, uint32_t top, double opacity = 1);

// The from rectangle of texture, stretched over the to rectangle of canvas
// (nearest texel, so that one-texel edges stay sharp).
void PaintStretched(TBitmap& canvas, const TBitmap& texture, const TNavRect& from,
                    const TNavRect& to);
// The from rectangle repeated from the to rectangle's top left corner.
void PaintTiled(TBitmap& canvas, const TBitmap& texture, const TNavRect& from, const TNavRect& to);
// source scaled (bilinear, on premultiplied colours) to width x height, put
// over target at (left, top) with opacity in percent.
void BlendScaled(TBitmap& target, const TBitmap& source, int32_t left, int32_t top, int32_t width,
                 int32_t height, float opacity);

}  // namespace viv
