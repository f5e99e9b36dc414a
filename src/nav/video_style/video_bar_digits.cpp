#include "nav/video_style/video_bar_digits.h"

#include <algorithm>
#include <array>

namespace viv {
namespace {

constexpr int32_t kMinGlyphSide = 2;
constexpr int32_t kMaxGlyphSide = 512;
// A segment's thickness is this part of the glyph's height (at least a pixel).
constexpr int32_t kThicknessParts = 10;

// Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle) of each digit, as bits a = 1 ... g = 64.
constexpr std::array<uint8_t, 10> kSegments = {
    0x3F,  // 0: a b c d e f
    0x06,  // 1: b c
    0x5B,  // 2: a b d e g
    0x4F,  // 3: a b c d g
    0x66,  // 4: b c f g
    0x6D,  // 5: a c d f g
    0x7D,  // 6: a c d e f g
    0x07,  // 7: a b c
    0x7F,  // 8: all
    0x6F,  // 9: a b c d f g
};

void FillRect(TBitmap& bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.Width());
  bottom = std::min(bottom, bitmap.Height());
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) bitmap.SetPixel(x, y, colour);
}

}  // namespace

int32_t VideoBarGlyphIndex(char c) {
  size_t index = kVideoBarGlyphs.find(c);
  return index == std::string_view::npos ? -1 : static_cast<int32_t>(index);
}

TRef<TBitmap> MakeVideoBarDigits(int32_t width, int32_t height, uint32_t colour) {
  width = std::clamp(width, kMinGlyphSide, kMaxGlyphSide);
  height = std::clamp(height, kMinGlyphSide, kMaxGlyphSide);
  auto glyphs = static_cast<int32_t>(kVideoBarGlyphs.size());
  auto strip = MakeRef<TBitmap>(width * glyphs, height, TPixelFormat::Argb32);
  int32_t t = std::max(height / kThicknessParts, 1);
  // A margin of one thickness keeps neighbouring glyphs apart.
  int32_t left = t, right = width - t, top = t, bottom = height - t, middle = height / 2;
  for (int32_t digit = 0; digit < 10; ++digit) {
    int32_t x = digit * width;
    uint8_t segments = kSegments[static_cast<size_t>(digit)];
    auto segment = [&](int bit, int32_t l, int32_t tp, int32_t r, int32_t b) {
      if (segments & (1 << bit)) FillRect(*strip, x + l, tp, x + r, b, colour);
    };
    segment(0, left, top, right, top + t);                        // a
    segment(1, right - t, top, right, middle + t / 2 + 1);        // b
    segment(2, right - t, middle - t / 2, right, bottom);         // c
    segment(3, left, bottom - t, right, bottom);                  // d
    segment(4, left, middle - t / 2, left + t, bottom);           // e
    segment(5, left, top, left + t, middle + t / 2 + 1);          // f
    segment(6, left, middle - t / 2, right, middle - t / 2 + t);  // g
  }
  int32_t x = 10 * width + (width - t) / 2;
  FillRect(*strip, x, height / 3 - t / 2, x + t, height / 3 - t / 2 + t, colour);
  FillRect(*strip, x, height * 2 / 3 - t / 2, x + t, height * 2 / 3 - t / 2 + t, colour);
  return strip;
}

}  // namespace viv
