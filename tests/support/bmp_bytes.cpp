/*
 * Assembles BMP files in memory from a TBmpLayout. BuildBmp sizes a zeroed buffer for the headers,
 * the masks and the palette, writes the fields with the little-endian helpers, then appends the
 * pixel bytes unchanged. HalvesBmp fills one fixed layout and passes it to BuildBmp.
 */
#include "support/bmp_bytes.h"

namespace viv::test {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

}  // namespace

void PutLittleEndian16(std::string& bytes, size_t at, uint32_t value) {
  // Writes the low byte first; bits above 16 are dropped, and at + 1 must lie inside bytes.
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
  PutLittleEndian16(bytes, at, value & 0xFFFF);
  PutLittleEndian16(bytes, at + 2, value >> 16);
}

std::string BuildBmp(const TBmpLayout& layout) {
  // Masks take bytes of their own only after a 40-byte header; with a larger header they are
  // written inside it, and headers stays file header plus HeaderSize.
  bool masksAfterHeader = layout.HeaderSize == kInfoHeaderSize && !layout.Masks.empty();
  size_t headers =
      kFileHeaderSize + layout.HeaderSize + (masksAfterHeader ? 4 * layout.Masks.size() : 0);
  // Pixels start after the palette, at 4 bytes per entry: a 40-byte header with 2 entries gives 14
  // + 40 + 8 = 62.
  size_t offset = headers + 4 * layout.Palette.size();
  std::string s(offset, '\0');
  s[0] = 'B';
  s[1] = 'M';
  PutLittleEndian32(s, 2, static_cast<uint32_t>(offset + layout.Pixels.size()));
  PutLittleEndian32(s, 10, static_cast<uint32_t>(offset));
  size_t h = kFileHeaderSize;
  PutLittleEndian32(s, h, layout.HeaderSize);
  PutLittleEndian32(s, h + 4, static_cast<uint32_t>(layout.Width));
  PutLittleEndian32(s, h + 8, static_cast<uint32_t>(layout.Height));
  PutLittleEndian16(s, h + 12, 1);
  PutLittleEndian16(s, h + 14, static_cast<uint32_t>(layout.Bits));
  PutLittleEndian32(s, h + 16, layout.Compression);
  PutLittleEndian32(s, h + 20, static_cast<uint32_t>(layout.Pixels.size()));
  // Header bytes not written here stay zero from the buffer.
  PutLittleEndian32(s, h + 32, static_cast<uint32_t>(layout.Palette.size()));
  for (size_t i = 0; i < layout.Masks.size(); ++i)
    PutLittleEndian32(s, h + kInfoHeaderSize + 4 * i, layout.Masks[i]);
  for (size_t i = 0; i < layout.Palette.size(); ++i)
    PutLittleEndian32(s, headers + 4 * i, layout.Palette[i]);
  return s + layout.Pixels;
}

std::string HalvesBmp(uint32_t left, uint32_t right) {
  TBmpLayout layout;
  layout.Width = 64;
  layout.Height = 36;
  layout.Bits = 24;
  // Each row is 64 * 3 = 192 bytes, already a multiple of four, so no padding is added. Columns 0
  // to 31 take left, and each colour is stored blue, green, red.
  for (int i = 0; i < 64 * 36; ++i) {
    uint32_t c = i % 64 < 32 ? left : right;
    layout.Pixels += static_cast<char>(c & 0xFF);
    layout.Pixels += static_cast<char>((c >> 8) & 0xFF);
    layout.Pixels += static_cast<char>((c >> 16) & 0xFF);
  }
  return BuildBmp(layout);
}

}  // namespace viv::test
