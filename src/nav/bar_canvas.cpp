/*
 * Paints textures into bitmaps of 0xAARRGGBB pixels. PaintStretched and PaintTiled clip both
 * rectangles, then map each target pixel back through the unclipped to rectangle, so clipping
 * never shifts the image. Each texel is composited with BlendOver. BlendScaled resamples the
 * finished bar bilinearly on premultiplied values, then composites each pixel with BlendOver at
 * the given opacity. Clipped keeps every Pixel and SetPixel call inside its bitmap.
 */
#include "nav/bar_canvas.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

// The part of r inside a width x height bitmap.
TNavRect Clipped(const TNavRect& r, int32_t width, int32_t height) {
  // Sums are taken in 64 bits, so X + W cannot overflow, and a negative size counts as zero. For
  // example, {-5, 2, 10, 4} in an 8 by 8 bitmap gives {0, 2, 5, 4}. No overlap gives an empty
  // rectangle, which callers treat as nothing to paint.
  int64_t left = std::max<int64_t>(r.X, 0), top = std::max<int64_t>(r.Y, 0);
  int64_t right = std::min<int64_t>(int64_t{r.X} + std::max(r.W, 0), width);
  int64_t bottom = std::min<int64_t>(int64_t{r.Y} + std::max(r.H, 0), height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

struct TPremultiplied {
  double A = 0, R = 0, G = 0, B = 0;
};

// Alpha becomes 0 to 1 and each colour is scaled by it, so transparent texels add no colour when
// texels are averaged.
TPremultiplied Premultiply(uint32_t c) {
  double a = (c >> 24) / 255.0;
  return {a, (c >> 16 & 0xFF) * a, (c >> 8 & 0xFF) * a, (c & 0xFF) * a};
}

}  // namespace

uint32_t BlendOver(uint32_t bottom, uint32_t top, double opacity) {
  // Result alpha is ta + ba(1 − ta), and each channel is the alpha-weighted mix divided back by
  // that alpha. For example, 0x80FF0000 over opaque black gives alpha 255 and red about 128.
  double ta = (top >> 24) / 255.0 * std::clamp(opacity, 0.0, 1.0);
  // A transparent top or zero opacity leaves bottom untouched; it also keeps a above zero for the
  // divisions below.
  if (ta <= 0) return bottom;
  double ba = (bottom >> 24) / 255.0;
  double a = ta + ba * (1 - ta);
  auto channel = [&](int shift) {
    double t = top >> shift & 0xFF, b = bottom >> shift & 0xFF;
    double c = (t * ta + b * ba * (1 - ta)) / a;
    return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 255.0))) << shift;
  };
  auto alpha = static_cast<uint32_t>(std::lround(a * 255));
  return alpha << 24 | channel(16) | channel(8) | channel(0);
}

void PaintStretched(TBitmap& canvas, const TBitmap& texture, const TNavRect& from,
                    const TNavRect& to) {
  TNavRect source = Clipped(from, texture.Width(), texture.Height());
  // A to rectangle with no area would divide by zero in the mapping below, and a clipped-away
  // source has nothing to sample.
  if (source.W == 0 || to.W <= 0 || to.H <= 0) return;
  TNavRect target = Clipped(to, canvas.Width(), canvas.Height());
  for (int32_t y = target.Y; y < target.Y + target.H; ++y) {
    // This picks the nearest texel with rounding. For example, with source.H 10 and to.H 20,
    // offset 3 gives (30 + 5) / 20 = 1; the next line keeps the result on the source's last row.
    int64_t sy = source.Y + (int64_t{y - to.Y} * source.H + source.H / 2) / to.H;
    sy = std::min<int64_t>(sy, source.Y + source.H - 1);
    for (int32_t x = target.X; x < target.X + target.W; ++x) {
      int64_t sx = source.X + (int64_t{x - to.X} * source.W + source.W / 2) / to.W;
      sx = std::min<int64_t>(sx, source.X + source.W - 1);
      uint32_t texel = texture.Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
      canvas.SetPixel(x, y, BlendOver(canvas.Pixel(x, y), texel));
    }
  }
}

void PaintTiled(TBitmap& canvas, const TBitmap& texture, const TNavRect& from, const TNavRect& to) {
  TNavRect source = Clipped(from, texture.Width(), texture.Height());
  if (source.W == 0) return;
  TNavRect target = Clipped(to, canvas.Width(), canvas.Height());
  for (int32_t y = target.Y; y < target.Y + target.H; ++y) {
    // The modulo counts from the unclipped corner, so the pattern stays anchored there. The offset
    // is never negative, because target lies inside to.
    int32_t sy = source.Y + (y - to.Y) % source.H;
    for (int32_t x = target.X; x < target.X + target.W; ++x) {
      int32_t sx = source.X + (x - to.X) % source.W;
      canvas.SetPixel(x, y, BlendOver(canvas.Pixel(x, y), texture.Pixel(sx, sy)));
    }
  }
}

void BlendScaled(TBitmap& target, const TBitmap& source, int32_t left, int32_t top, int32_t width,
                 int32_t height, float opacity) {
  if (width <= 0 || height <= 0 || source.Width() <= 0 || source.Height() <= 0) return;
  TNavRect place = Clipped({left, top, width, height}, target.Width(), target.Height());
  double sx = static_cast<double>(source.Width()) / width;
  double sy = static_cast<double>(source.Height()) / height;
  // Opacity arrives in percent.
  double o = std::clamp(opacity / 100.0, 0.0, 1.0);
  for (int32_t y = place.Y; y < place.Y + place.H; ++y) {
    // This maps target pixel centres to source coordinates, clamped so edges repeat. For example,
    // source height 4 and height 8: row 3 gives 3.5 × 0.5 − 0.5 = 1.25, so y0 = 1 and wy = 0.25.
    double fy = std::clamp((y - top + 0.5) * sy - 0.5, 0.0, source.Height() - 1.0);
    auto y0 = static_cast<int32_t>(fy);
    int32_t y1 = std::min(y0 + 1, source.Height() - 1);
    double wy = fy - y0;
    for (int32_t x = place.X; x < place.X + place.W; ++x) {
      double fx = std::clamp((x - left + 0.5) * sx - 0.5, 0.0, source.Width() - 1.0);
      auto x0 = static_cast<int32_t>(fx);
      int32_t x1 = std::min(x0 + 1, source.Width() - 1);
      double wx = fx - x0;
      TPremultiplied c[4] = {Premultiply(source.Pixel(x0, y0)), Premultiply(source.Pixel(x1, y0)),
                             Premultiply(source.Pixel(x0, y1)), Premultiply(source.Pixel(x1, y1))};
      double w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
      TPremultiplied m;
      for (int i = 0; i < 4; ++i) {
        m.A += c[i].A * w[i];
        m.R += c[i].R * w[i];
        m.G += c[i].G * w[i];
        m.B += c[i].B * w[i];
      }
      // Four transparent texels paint nothing; skipping them also keeps m.A from being a zero
      // divisor.
      if (m.A <= 0) continue;
      auto channel = [&](double v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v / m.A, 0.0, 255.0)));
      };
      uint32_t texel = static_cast<uint32_t>(std::lround(m.A * 255)) << 24 | channel(m.R) << 16 |
                       channel(m.G) << 8 | channel(m.B);
      target.SetPixel(x, y, BlendOver(target.Pixel(x, y), texel, o));
    }
  }
}

}  // namespace viv
