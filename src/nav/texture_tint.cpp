/*
 * Recolours bar textures pixel by pixel: a hue turn goes from RGB to a hue on the colour hexagon
 * and back, and a grey is made from BT.601 luma. Both work on Argb32 copies and keep alpha.
 */
#include "nav/texture_tint.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

constexpr double kFullTurn = 360;
constexpr double kSector = 60;  // degrees per edge of the colour hexagon
// ITU-R BT.601 luma weights, in thousandths.
constexpr uint32_t kLumaR = 299, kLumaG = 587, kLumaB = 114, kLumaTotal = 1000;

}  // namespace

uint32_t HueShiftedTexel(uint32_t argb, int32_t degrees) {
  double r = (argb >> 16 & 0xFF) / 255.0, g = (argb >> 8 & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  double high = std::max({r, g, b}), low = std::min({r, g, b});
  double chroma = high - low;
  if (chroma <= 0) return argb;  // grey has no hue to turn
  double hue;
  // The hue in degrees comes from the sector of the largest channel; the +6 inside fmod keeps
  // red's sector from going negative.
  if (high == r)
    hue = kSector * std::fmod((g - b) / chroma + 6, 6);
  else if (high == g)
    hue = kSector * ((b - r) / chroma + 2);
  else
    hue = kSector * ((r - g) / chroma + 4);
  // degrees % 360 keeps the turn within one circle, and adding 360 before fmod keeps negative
  // turns in 0 to 360: hue 30 turned by -90 gives 300.
  hue = std::fmod(hue + degrees % 360 + kFullTurn, kFullTurn);
  double h = hue / kSector;
  double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
  double nr = 0, ng = 0, nb = 0;
  // The whole part of h picks the hexagon edge. low is added back below, so the darkest channel
  // keeps its value.
  switch (static_cast<int>(h) % 6) {
    case 0: nr = chroma, ng = x; break;
    case 1: nr = x, ng = chroma; break;
    case 2: ng = chroma, nb = x; break;
    case 3: ng = x, nb = chroma; break;
    case 4: nr = x, nb = chroma; break;
    default: nr = chroma, nb = x; break;
  }
  auto channel = [&](double c) {
    return static_cast<uint32_t>(std::lround(std::clamp(c + low, 0.0, 1.0) * 255));
  };
  return (argb & 0xFF000000u) | channel(nr) << 16 | channel(ng) << 8 | channel(nb);
}

TRef<TBitmap> HueShifted(TRef<TBitmap> source, int32_t degrees) {
  // When nothing turns, the same bitmap comes back rather than a copy.
  if (!source || degrees % 360 == 0) return source;
  TRef<TBitmap> copy = ConvertBitmap(*source, TPixelFormat::Argb32);
  for (int32_t y = 0; y < copy->Height(); ++y)
    for (int32_t x = 0; x < copy->Width(); ++x)
      copy->SetPixel(x, y, HueShiftedTexel(copy->Pixel(x, y), degrees));
  return copy;
}

TRef<TBitmap> Greyed(const TBitmap& source) {
  TRef<TBitmap> copy = ConvertBitmap(source, TPixelFormat::Argb32);
  for (int32_t y = 0; y < copy->Height(); ++y) {
    for (int32_t x = 0; x < copy->Width(); ++x) {
      uint32_t p = copy->Pixel(x, y);
      // Adding half the total rounds to nearest: pure red gives (255 * 299 + 500) / 1000 = 76.
      uint32_t luma = ((p >> 16 & 0xFF) * kLumaR + (p >> 8 & 0xFF) * kLumaG + (p & 0xFF) * kLumaB +
                       kLumaTotal / 2) /
                      kLumaTotal;
      copy->SetPixel(x, y, (p & 0xFF000000u) | luma << 16 | luma << 8 | luma);
    }
  }
  return copy;
}

}  // namespace viv
