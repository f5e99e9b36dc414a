#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/layout/text_layout.h"
#include "text/layout/text_producer.h"
#include "text/vector/font_cache.h"
#include "text/vector/vector_text_io.h"

namespace viv {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00FFFFFF;

// Glyphs of known outlines in font units, y down, baseline at 0.
TPath Square(float left, float top, float side) {
  return {{left, top, kPathMove},
          {left + side, top, kPathLine},
          {left + side, top + side, kPathLine},
          {left, top + side, kPathLine}};
}

TGlyphInfo Glyph(const std::string& key, uint16_t index, int32_t a, int32_t b, int32_t c,
                 int32_t ascent = 10, int32_t descent = 2) {
  TGlyphInfo info;
  info.FontKey = key;
  info.GlyphIndex = index;
  info.A = a;
  info.B = b;
  info.C = c;
  info.Advance = a + b + c;
  info.Ascent = ascent;
  info.Descent = descent;
  return info;
}

// The entry bytes of a glyph cache: a square (index 1), a right triangle
// (index 2), a quadratic and a cubic shape (indices 3, 4) and a blank (5).
std::string SampleGlyphCacheEntry(const std::string& key) {
  TGlyphCache cache(key);
  cache.AddGlyph(Glyph(key, 1, 0, 10, 2), Square(0, -10, 10));
  cache.AddGlyph(
      Glyph(key, 2, 0, 8, 0),
      {{0, -8, kPathMove}, {8, 0, kPathLine}, {0, 0, kPathLine}, {0, 0, kPathEndContour}});
  cache.AddGlyph(Glyph(key, 3, 0, 4, 0),
                 {{0, 0, kPathMove}, {0, -4, kPathQuadratic}, {4, -4, kPathQuadratic}});
  cache.AddGlyph(Glyph(key, 4, 0, 4, 0),
                 {{0, 0, kPathMove}, {0, -4, kPathCubic}, {4, -4, kPathCubic}, {4, 0, kPathCubic}});
  cache.AddGlyph(Glyph(key, 5, 0, 0, 5), {});
  TMemoryStream stream;
  cache.WriteGlyphCache(stream);
  return stream.Data();
}

TFaceMetrics Face(int32_t ascent, int32_t descent) {
  TFaceMetrics face;
  face.Ascent = ascent;
  face.Descent = descent;
  face.UnderlinePosition = -1;
  face.UnderlineThickness = 1;
  face.StrikeoutPosition = 5;
  face.StrikeoutThickness = 1;
  return face;
}

TEST(VectorText, GlyphCacheEntryRoundTrip) {
  std::string bytes = SampleGlyphCacheEntry("Test:Bold");
  TGlyphCache cache("other");
  TMemoryStream stream(bytes);
  cache.LoadGlyphCache(stream);
  EXPECT_EQ(cache.FontKey(), "Test:Bold");  // the entry's own key
  ASSERT_EQ(cache.GlyphCount(), 5u);
  auto triangle = cache.FindGlyph(2);
  ASSERT_TRUE(triangle);
  EXPECT_EQ(triangle->Info.B, 8);
  EXPECT_EQ(triangle->Info.Advance, 8);
  EXPECT_EQ(triangle->Info.Ascent, 10);
  EXPECT_EQ(triangle->Path.size(), 4u);
  EXPECT_EQ(triangle->Path[1], (TPathPoint{8, 0, kPathLine}));
  EXPECT_TRUE(cache.FindGlyph(5)->Path.empty());
  EXPECT_FALSE(cache.FindGlyph(6));
  TMemoryStream again;
  cache.WriteGlyphCache(again);
  EXPECT_EQ(again.Data(), bytes);
}

TEST(VectorText, LayoutEntryRoundTripAndLoader) {
  TFontCache fonts;
  auto text = MakeRef<TCachedVectorText>(fonts);
  text->SetFace(Face(10, 2));
  text->Lines() = {{{"A:", 1, 0, 72}, {"B:Bold", 2, 12, 72}}, {}, {{"A:", 3, 0, 36}}};
  TMemoryStream stream;
  WriteVectorText(*text, stream);
  std::vector<std::string> asked;
  auto read =
      ReadVectorText(stream.Data(), fonts, [&](std::string_view key) { asked.emplace_back(key); });
  EXPECT_EQ(asked, (std::vector<std::string>{"A:", "B:Bold", "A:"}));
  ASSERT_EQ(read->LineCount(), 3);
  EXPECT_EQ(read->Face().Ascent, 10);
  EXPECT_EQ(read->Face().StrikeoutPosition, 5);
  EXPECT_EQ(read->Lines()[0][1].FontKey, "B:Bold");
  EXPECT_EQ(read->Lines()[0][1].PenX, 12);
  EXPECT_EQ(read->Lines()[2][0].Size, 36);
  EXPECT_EQ(read->GetGlyphCount(1), 0);
}

TEST(VectorText, ImplausibleEntriesAreRefused) {
  TFontCache fonts;
  auto Int = [](int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  std::string header = Int(0) + Int(10) + Int(2) + std::string(16, '\0');
  struct TCase {
    std::string Name, Bytes;
  };
  const TCase kLayouts[] = {
      {"huge line count", Int(0x7FFFFFFF) + Int(10) + Int(2) + std::string(16, '\0')},
      {"negative line count", Int(-1) + header.substr(4)},
      {"huge glyph count", Int(1) + header.substr(4) + Int(0x40000000)},
      {"huge key length",
       Int(1) + header.substr(4) + Int(1) + Int(0) + Int(0) + "\1\0" + Int(0x7FFFFFF0)},
      {"cut short", Int(1) + header.substr(4) + Int(1) + Int(0)},
      {"empty", ""},
  };
  for (const auto& c : kLayouts) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(ReadVectorText(c.Bytes, fonts), EStreamError);
  }
  const TCase kCaches[] = {
      {"huge glyph count", Int(0x7FFFFFFF) + Int(0)},
      {"huge point count", Int(1) + Int(0) + std::string(2 + 12 + 8 + 4, '\0') + Int(0x10000000)},
      {"cut in a point", Int(1) + Int(0) + std::string(2 + 12 + 8 + 4, '\0') + Int(1) + Int(0)},
  };
  for (const auto& c : kCaches) {
    SCOPED_TRACE(c.Name);
    TGlyphCache cache("x");
    TMemoryStream stream(c.Bytes);
    EXPECT_THROW(cache.LoadGlyphCache(stream), EStreamError);
    EXPECT_EQ(cache.GlyphCount(), 0u);
  }
}

TEST(VectorText, ShowIdentity) {
  TFontCache fonts;
  fonts.AddGlyphCache("A:");
  fonts.SetShowIdentity("{1}");  // the first identity replaces the empty one
  EXPECT_EQ(fonts.CacheCount(), 0u);
  fonts.AddGlyphCache("A:")->AddGlyph(Glyph("A:", 1, 0, 1, 0), {});
  fonts.SetShowIdentity("{1}");
  EXPECT_EQ(fonts.CacheCount(), 1u);  // the same show keeps its glyphs
  EXPECT_TRUE(fonts.FindGlyphCache("A:")->FindGlyph(1));
  fonts.SetShowIdentity("{2}");
  EXPECT_EQ(fonts.CacheCount(), 0u);
  EXPECT_FALSE(fonts.FindGlyphCache("A:"));
  EXPECT_EQ(fonts.ShowIdentity(), "{2}");
}

// A stored text drawn from a stored glyph cache: one line of the square, the
// triangle and a glyph whose font has no cache entry.
TEST(VectorText, StoredGlyphsRenderedPixelByPixel) {
  TFontCache fonts;
  TMemoryStream entry(SampleGlyphCacheEntry("Test:"));
  TRef<TGlyphCache> loaded = MakeRef<TGlyphCache>("");
  loaded->LoadGlyphCache(entry);
  fonts.InsertGlyphCache(loaded);
  auto text = MakeRef<TCachedVectorText>(fonts);
  text->SetFace(Face(10, 2));
  text->Lines() = {{{"Test:", 1, 0, 72}, {"Missing:", 1, 12, 72}, {"Test:", 2, 12, 72}}};
  // Metrics ignore the missing glyph: pens 0 and 12, ends 12 and 20.
  TLineMetrics m = text->GetLineMetrics(0);
  EXPECT_EQ(m.AdvanceWidth, 20);
  EXPECT_EQ(m.BlackWidth, 20);
  EXPECT_EQ(m.Ascent, 10);
  // Measured: Wc = 20, no margins, t = b = 0: 22 × 14.
  TMeasuredSize size = MeasureText(*text, 0, 1);
  EXPECT_EQ(size.Width, 22);
  EXPECT_EQ(size.Height, 14);
  TTextProducer producer;
  producer.SetVectorText(text);
  TRef<TBitmap> picture = producer.RenderBitmap({});
  ASSERT_EQ(picture->Width(), 22);
  ASSERT_EQ(picture->Height(), 14);
  // Origin (1, 1), baseline at y = 11: the square covers x 1..10, y 1..10;
  // the triangle (12,-8) (20,0) (12,0) at pen 12 covers x 13..20 between
  // y 3 and 11. On sub-scanline k of a row its hypotenuse lies at
  // round(k + 0.5) = k + 1 sub-columns into the diagonal pixel, so each
  // diagonal pixel gets 1 + 2 + ... + 16 = 136.
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 22; ++x) {
      uint32_t expected = kClear;
      if (x >= 1 && x <= 10 && y >= 1 && y <= 10) expected = kWhite;
      if (y >= 3 && y <= 10 && x >= 13 && x <= 20) {
        int diagonal = 13 + (y - 3);
        if (x < diagonal) expected = kWhite;
        if (x == diagonal) expected = 0x87FFFFFF;  // 255 × 136 >> 8 = 135
      }
      EXPECT_EQ(picture->Pixel(x, y), expected) << x << "," << y;
    }
}

// Curved segments through a stored cache: an 8-unit square whose right side
// is a quadratic and whose left side a cubic, with their control points on
// the sides, so that every halving lands on the side: exactly the square.
TEST(VectorText, CurvedSidesRenderedPixelByPixel) {
  TGlyphCache source("Curves:");
  source.AddGlyph(Glyph("Curves:", 7, 0, 8, 0), {{0, -8, kPathMove},
                                                 {8, -8, kPathLine},
                                                 {8, -4, kPathQuadratic},
                                                 {8, 0, kPathQuadratic},
                                                 {0, 0, kPathLine},
                                                 {0, -2, kPathCubic},
                                                 {0, -6, kPathCubic},
                                                 {0, -8, kPathCubic}});
  TMemoryStream entry;
  source.WriteGlyphCache(entry);
  TFontCache fonts;
  auto loaded = MakeRef<TGlyphCache>("");
  TMemoryStream bytes(entry.Data());
  loaded->LoadGlyphCache(bytes);
  fonts.InsertGlyphCache(loaded);
  auto text = MakeRef<TCachedVectorText>(fonts);
  text->SetFace(Face(10, 2));
  text->Lines() = {{{"Curves:", 7, 0, 72}}};
  TTextProducer producer;
  producer.SetVectorText(text);
  TRenderTextOptions options;
  options.Scale = 2;  // 16 pixels a side, the baseline at 1 + 20
  TRef<TBitmap> picture = producer.RenderBitmap(options);
  ASSERT_EQ(picture->Width(), 16 + 2);
  ASSERT_EQ(picture->Height(), 24 + 2);
  for (int32_t y = 0; y < picture->Height(); ++y)
    for (int32_t x = 0; x < picture->Width(); ++x) {
      bool ink = x >= 1 && x <= 16 && y >= 5 && y <= 20;
      EXPECT_EQ(picture->Pixel(x, y), ink ? kWhite : kClear) << x << "," << y;
    }
}

TEST(VectorText, UnderlineStrikeoutAndBackground) {
  auto text = MakeRef<TSimpleVectorText>();
  text->SetFace(Face(10, 2));
  text->Lines() = {{{Glyph("T:", 1, 0, 10, 0), Square(0, -10, 10)}}};
  TTextProducer producer;
  producer.SetVectorText(text);
  TRenderTextOptions options;
  options.Underline = true;
  options.StrikeOut = true;
  options.Background = 0xFF000000;
  TRef<TBitmap> picture = producer.RenderBitmap(options);
  ASSERT_EQ(picture->Width(), 12);
  ASSERT_EQ(picture->Height(), 14);
  // Square x 1..10, y 1..10; underline rows round(1) .. round(1 + 1) below the
  // baseline at 11: row 12; strikeout round(-5) .. round(1 - 5): row 6 (inside
  // the square). Everything else became the opaque black background.
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      bool ink = x >= 1 && x <= 10 && ((y >= 1 && y <= 10) || y == 12);
      EXPECT_EQ(picture->Pixel(x, y), ink ? kWhite : 0xFF000000) << x << "," << y;
    }
}

TEST(VectorText, StopAfterTheFirstLine) {
  auto text = MakeRef<TSimpleVectorText>();
  text->SetFace(Face(10, 2));
  text->Lines() = {{{Glyph("T:", 1, 0, 10, 0), Square(0, -10, 10)}},
                   {{Glyph("T:", 1, 0, 10, 0), Square(0, -10, 10)}}};
  TTextProducer producer;
  producer.SetVectorText(text);
  int asked = 0;
  producer.SetStopCallback([&] { return ++asked >= 1; });
  TRef<TBitmap> picture = producer.RenderBitmap({});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(picture->Height(), 26);  // measured for both lines
  EXPECT_EQ(picture->Pixel(5, 5), kWhite);
  EXPECT_EQ(picture->Pixel(5, 17), kClear);  // the second line was not drawn
  EXPECT_EQ(producer.LineBoxes().size(), 1u);
}

}  // namespace
}  // namespace viv
