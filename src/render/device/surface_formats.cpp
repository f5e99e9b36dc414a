/*
 * Converts one row of pixels at a time between stored surface layouts and 0xAARRGGBB words,
 * choosing the format inside the loop for each pixel. Multi-byte values are read and written
 * little-endian, byte by byte. Reading fills a missing alpha with opaque and widens narrow
 * channels; writing narrows channels by dropping their low bits.
 */
#include "render/device/surface_formats.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace viv {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;

// Copies the top bits into the freed low bits, so 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132,
// and 0 stays 0.
uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// 63 gives 252 | 3 = 255.
uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t Grey(uint32_t v) { return kOpaque | (v << 16) | (v << 8) | v; }
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void SurfaceRowToArgb(TSurfaceFormat format, const uint8_t* row, int32_t width, uint32_t* out,
                      const uint32_t* palette) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t colour = 0;
    switch (format) {
      case TSurfaceFormat::Argb32:
      case TSurfaceFormat::Xrgb32: {
        const uint8_t* p = row + 4 * x;
        // The bytes are blue, green, red, alpha. The alpha byte is made unsigned before the shift
        // by 24, because an int shifted that far can overflow.
        colour = static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                 (static_cast<uint32_t>(p[3]) << 24);
        if (format == TSurfaceFormat::Xrgb32) colour |= kOpaque;
        break;
      }
      case TSurfaceFormat::Rgb24: {
        const uint8_t* p = row + 3 * x;
        colour = kOpaque | p[0] | (p[1] << 8) | (p[2] << 16);
        break;
      }
      case TSurfaceFormat::X1r5g5b5: {
        uint32_t w = Word(row + 2 * x);
        colour = kOpaque | (Widen5((w >> 10) & 31) << 16) | (Widen5((w >> 5) & 31) << 8) |
                 Widen5(w & 31);
        break;
      }
      case TSurfaceFormat::R5g6b5: {
        uint32_t w = Word(row + 2 * x);
        colour = kOpaque | (Widen5((w >> 11) & 31) << 16) | (Widen6((w >> 5) & 63) << 8) |
                 Widen5(w & 31);
        break;
      }
      case TSurfaceFormat::L8: colour = Grey(row[x]); break;
      // The index selects among 256 entries, so a palette that is given needs all 256.
      case TSurfaceFormat::P8: colour = palette ? palette[row[x]] : Grey(row[x]); break;
    }
    out[x] = colour;
  }
}

void ArgbRowToSurface(TSurfaceFormat format, const uint32_t* in, int32_t width, uint8_t* row) {
  if (format == TSurfaceFormat::Argb32 || format == TSurfaceFormat::Xrgb32) {
    // A 0xAARRGGBB word in memory is blue, green, red, alpha already.
    static_assert(std::endian::native == std::endian::little);
    // The width is clamped so that a negative width copies nothing instead of becoming a huge
    // size.
    std::memcpy(row, in, static_cast<size_t>(std::max(width, 0)) * 4);
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    uint32_t c = in[x];
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
      case TSurfaceFormat::Argb32:
      case TSurfaceFormat::Xrgb32: break;  // copied whole above
      case TSurfaceFormat::Rgb24:
        row[3 * x] = static_cast<uint8_t>(b);
        row[3 * x + 1] = static_cast<uint8_t>(g);
        row[3 * x + 2] = static_cast<uint8_t>(r);
        break;
      case TSurfaceFormat::X1r5g5b5: {
        // Keeps the top five bits of each channel and sets the unused top bit, so white packs to
        // 0xFFFF.
        uint32_t w = 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[2 * x] = static_cast<uint8_t>(w);
        row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        break;
      }
      case TSurfaceFormat::R5g6b5: {
        uint32_t w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        row[2 * x] = static_cast<uint8_t>(w);
        row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
        break;
      }
      // The +1 rounds thirds up, so pure red (255, 0, 0) gives 256 / 3 = 85.
      case TSurfaceFormat::L8: row[x] = static_cast<uint8_t>((r + g + b + 1) / 3); break;
      // Returns at the first pixel, so the row is left as it was.
      case TSurfaceFormat::P8: return;
    }
  }
}

}  // namespace viv
