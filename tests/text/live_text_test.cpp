#include <gtest/gtest.h>
#include <hb.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "text/fonts/freetype_vectorizer.h"
#include "text/fonts/live_text.h"
#include "text/fonts/text_bounds.h"
#include "text/layout/text_producer.h"

namespace viv {
namespace {

// Liberation Sans, which "Arial" resolves to: 2048 units an em, OS/2 win
// ascent 1854 and descent 434, strikeout 530 and 102, post underline -67 and
// 150; at 96 units an em each is × 96 / 2048.
std::string Repeated(std::string_view piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

const std::string kAcute = "\u0301";    // combining, class 230
const std::string kCedilla = "\u0327";  // combining, class 202

TEST(TextBounds, NonStartersPastThirtyInARowAreDropped) {
  struct TCase {
    std::string Line, Bounded;
  };
  const TCase cases[] = {
      {"a" + Repeated(kAcute, 40), "a" + Repeated(kAcute, 30)},
      {"a" + Repeated(kAcute, 20) + Repeated(kCedilla, 20),
       "a" + Repeated(kAcute, 20) + Repeated(kCedilla, 10)},
      // A starter begins a new run.
      {"a" + Repeated(kAcute, 30) + "b" + Repeated(kAcute, 30),
       "a" + Repeated(kAcute, 30) + "b" + Repeated(kAcute, 30)},
      {Repeated(kAcute, 35) + "x", Repeated(kAcute, 30) + "x"},
      {"caf\u00e9 \xFF", "caf\u00e9 \uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundLine(c.Line), c.Bounded);
}

TEST(TextBounds, LinesAndTextsAreCut) {
  EXPECT_EQ(BoundLine(std::string(2500, 'x')), std::string(kMaxLiveLineCharacters, 'x'));
  // Each line costs its characters and one for its end, out of 10000: six
  // lines of 1500 leave 994, so the seventh keeps 993 and the rest are dropped.
  std::vector<std::string> expected(6, std::string(1500, 'x'));
  expected.push_back(std::string(993, 'x'));
  EXPECT_EQ(BoundLiveText(std::vector<std::string>(10, std::string(1500, 'x'))), expected);
  EXPECT_EQ(BoundLiveText(std::vector<std::string>(20000)).size(), kMaxLiveTextCharacters);
  const std::vector<std::string> small = {"Hello", "", "World"};
  EXPECT_EQ(BoundLiveText(small), small);
}

// Shaping a base with 64,000 marks took 40 s, a text of a million
// characters 14 s and 943 MB.
TEST(LiveText, HostileTextsAreBoundedBeforeShaping) {
  TFontCache fonts;
  auto marks = VectorizeText({}, {"a" + Repeated(kAcute, 64000)}, fonts);
  ASSERT_EQ(marks->LineCount(), 1);
  EXPECT_GE(marks->GetGlyphCount(0), 2);
  EXPECT_LE(marks->GetGlyphCount(0), 31);

  auto million = VectorizeText({}, std::vector<std::string>(1000, std::string(1000, 'x')), fonts);
  int64_t glyphs = 0;
  for (int32_t line = 0; line < million->LineCount(); ++line)
    glyphs += million->GetGlyphCount(line);
  EXPECT_LE(glyphs, static_cast<int64_t>(kMaxLiveTextCharacters));
  EXPECT_GE(glyphs, static_cast<int64_t>(kMaxLiveTextCharacters) * 9 / 10);

  auto simple = MakeSimpleVectorText({}, {std::string(5000, 'x')});
  EXPECT_EQ(simple->GetGlyphCount(0), static_cast<int32_t>(kMaxLiveLineCharacters));
}

TEST(LiveText, FaceMetricsOfArial) {
  TFaceMetrics face = PlatformVectorizer().GetFontMetrics({});
  EXPECT_EQ(face.Ascent, 87);   // 86.9
  EXPECT_EQ(face.Descent, 20);  // 20.3
  EXPECT_FLOAT_EQ(face.StrikeoutPosition, 530 * 0.046875f);
  EXPECT_FLOAT_EQ(face.StrikeoutThickness, 102 * 0.046875f);
  EXPECT_FLOAT_EQ(face.UnderlinePosition, -67 * 0.046875f);
  EXPECT_FLOAT_EQ(face.UnderlineThickness, 150 * 0.046875f);
  auto& vectorizer = static_cast<TFreeTypeVectorizer&>(PlatformVectorizer());
  EXPECT_TRUE(vectorizer.FaceFile("Arial", 0).ends_with("LiberationSans-Regular.ttf"));
  EXPECT_TRUE(vectorizer.FaceFile("Arial", kStyleBold | kStyleItalic)
                  .ends_with("LiberationSans-BoldItalic.ttf"));
}

TEST(LiveText, LatinLine) {
  TFontCache fonts;
  TFontParams font;
  font.Style = kStyleBold;
  auto text = VectorizeText(font, {"Hello", ""}, fonts);
  ASSERT_EQ(text->LineCount(), 2);
  ASSERT_EQ(text->GetGlyphCount(0), 5);
  EXPECT_EQ(text->GetGlyphCount(1), 0);
  const TGlyphLine& line = text->Lines()[0];
  // One glyph cache for the face, holding H, e, l, o once each.
  EXPECT_EQ(fonts.CacheCount(), 1u);
  ASSERT_TRUE(fonts.FindGlyphCache("Arial:Bold"));
  EXPECT_EQ(fonts.FindGlyphCache("Arial:Bold")->GlyphCount(), 4u);
  EXPECT_EQ(line[2].GlyphIndex, line[3].GlyphIndex);
  int32_t pen = 0;
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(line[i].FontKey, "Arial:Bold");
    EXPECT_EQ(line[i].Size, 72);
    auto metrics = text->GetGlyphMetrics(0, i);
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->PenX, pen);
    EXPECT_EQ(metrics->Advance, metrics->A + metrics->B + metrics->C);
    EXPECT_GT(metrics->B, 0);
    pen += metrics->Advance;
    // The outline lies inside its black box, ink above the baseline negative.
    TPath path = text->GetGlyphPath(0, i);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().Kind, kPathMove);
    for (const TPathPoint& p : path) {
      EXPECT_GE(p.X, metrics->A);
      EXPECT_LE(p.X, metrics->A + metrics->B);
      EXPECT_LE(p.Y, 1);
    }
  }
  // "H" of Liberation Sans Bold is 1409 units tall (its cap height): 66 font units.
  TPath h = text->GetGlyphPath(0, 0);
  float top = 0;
  for (const TPathPoint& p : h) top = std::min(top, p.Y);
  EXPECT_NEAR(top, -1409 * 0.046875, 0.5);
}

TEST(LiveText, SubstituteFaceForMissingCharacters) {
  TFontCache fonts;
  // U+2654 (white chess king) is not in Liberation Sans; DejaVu Sans has it.
  auto text = VectorizeText({},
                            {"A\xE2\x99\x94"
                             "B"},
                            fonts);
  ASSERT_EQ(text->GetGlyphCount(0), 3);
  const TGlyphLine& line = text->Lines()[0];
  EXPECT_EQ(line[0].FontKey, "Arial:");
  EXPECT_EQ(line[1].FontKey, "DejaVu Sans:");
  EXPECT_EQ(line[2].FontKey, "Arial:");
  EXPECT_EQ(fonts.CacheCount(), 2u);
  auto king = text->GetGlyphMetrics(0, 1);
  ASSERT_TRUE(king);
  EXPECT_EQ(king->PenX, text->GetGlyphMetrics(0, 0)->Advance);
  EXPECT_FALSE(text->GetGlyphPath(0, 1).empty());
  auto b = text->GetGlyphMetrics(0, 2);
  EXPECT_EQ(b->PenX, king->PenX + king->Advance);
}

TEST(LiveText, UnknownFamilyGetsAnOutlineFace) {
  TFontParams font;
  font.FontName = "No Such Family Anywhere";
  auto& vectorizer = PlatformVectorizer();
  EXPECT_TRUE(vectorizer.IsOutlineFont(font));
  auto text = MakeSimpleVectorText(font, {"x"});
  EXPECT_EQ(text->GetGlyphCount(0), 1);
}

// A family the machine lacks is "Arial" (Liberation Sans), not fontconfig's
// default face; families it has, directly or by a metric alias, stay theirs.
TEST(LiveText, FamiliesResolveAsArialWhenUnknown) {
  struct TCase {
    const char* Family;
    uint8_t Style;
    const char* File;
  };
  const TCase cases[] = {
      {"No Such Family Anywhere", 0, "LiberationSans-Regular.ttf"},
      {"Qwertyuiop", kStyleBold, "LiberationSans-Bold.ttf"},
      {"Arial", 0, "LiberationSans-Regular.ttf"},
      {"arial", 0, "LiberationSans-Regular.ttf"},
      {"Times New Roman", 0, "LiberationSerif-Regular.ttf"},
      {"DejaVu Sans", 0, "DejaVuSans.ttf"},
  };
  auto& vectorizer = static_cast<TFreeTypeVectorizer&>(PlatformVectorizer());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Family);
    EXPECT_TRUE(vectorizer.FaceFile(c.Family, c.Style).ends_with(c.File))
        << vectorizer.FaceFile(c.Family, c.Style);
  }
}

// HarfBuzz by itself over a face file, in the vectorizer's units (96 an em).
class THarfBuzzFont {
 public:
  explicit THarfBuzzFont(const std::string& file) {
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    fFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    fFont = hb_font_create(fFace);
    int upem = static_cast<int>(hb_face_get_upem(fFace));
    hb_font_set_scale(fFont, upem, upem);
    fUnit = 96.0 / upem;
  }
  ~THarfBuzzFont() {
    hb_font_destroy(fFont);
    hb_face_destroy(fFace);
  }
  uint16_t Nominal(char32_t c) const {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(fFont, c, &glyph);
    return static_cast<uint16_t>(glyph);
  }
  // Glyphs in visual order with where they are drawn: pen + x offset, and
  // the y offset turned downwards.
  struct TPlaced {
    uint16_t Glyph;
    double X, Y;
  };
  std::vector<TPlaced> Shape(const std::string& text, hb_direction_t direction) const {
    std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(),
                                                                &hb_buffer_destroy);
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_set_direction(buffer.get(), direction);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(fFont, buffer.get(), nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<TPlaced> placed;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
      placed.push_back({static_cast<uint16_t>(infos[i].codepoint),
                        pen + positions[i].x_offset * fUnit, -positions[i].y_offset * fUnit});
      pen += positions[i].x_advance * fUnit;
    }
    return placed;
  }

 private:
  hb_face_t* fFace = nullptr;
  hb_font_t* fFont = nullptr;
  double fUnit = 1;
};

std::string FaceFile(const char* family) {
  return static_cast<TFreeTypeVectorizer&>(PlatformVectorizer()).FaceFile(family, 0);
}

std::vector<uint16_t> GlyphsOf(const TCachedVectorText& text) {
  std::vector<uint16_t> glyphs;
  for (const TGlyphPointer& glyph : text.Lines()[0]) glyphs.push_back(glyph.GlyphIndex);
  return glyphs;
}

// Digits and Latin inside Hebrew, in the order the bidirectional algorithm
// gives (worked out by hand, rules W7, N1, I1, I2 and L2), glyph by glyph,
// left to right: the paragraph takes the direction of its first strong letter.
TEST(LiveText, MixedDirectionLinesInVisualOrder) {
  struct TCase {
    std::u32string Line, Visual;
  };
  const TCase cases[] = {
      {U"\u05D012", U"12\u05D0"},
      {U"\u05E9\u05DC\u05D5\u05DD abc 123", U"abc 123 \u05DD\u05D5\u05DC\u05E9"},
      {U"abc \u05E9\u05DC\u05D5\u05DD 123", U"abc 123 \u05DD\u05D5\u05DC\u05E9"},
      {U"12 \u05E9\u05DC\u05D5\u05DD", U"\u05DD\u05D5\u05DC\u05E9 12"},
      {U"abc 123", U"abc 123"},
  };
  THarfBuzzFont liberation(FaceFile("Arial"));
  for (const TCase& c : cases) {
    std::string line;
    for (char32_t ch : c.Line) AppendUtf8(line, ch);
    SCOPED_TRACE(line);
    TFontCache fonts;
    auto text = VectorizeText({}, {line}, fonts);
    std::vector<uint16_t> expected;
    for (char32_t ch : c.Visual) expected.push_back(liberation.Nominal(ch));
    EXPECT_EQ(GlyphsOf(*text), expected);
    // Pens run left to right.
    for (int32_t g = 1; g < text->GetGlyphCount(0); ++g)
      EXPECT_GT(text->GetGlyphMetrics(0, g)->PenX, text->GetGlyphMetrics(0, g - 1)->PenX);
  }
}

// Lines the bidi step must map back to their bytes: ill-formed UTF-8, four-byte
// characters, explicit embeddings and overrides left open. Every character
// still becomes a glyph, laid out left to right.
TEST(LiveText, OddBytesInMixedDirectionLines) {
  const std::string lines[] = {
      "\u05D0\xFF\xC3"
      "1\x80"
      "2",
      "\U0001D400\u05D0\U0001D401 12",
      "\u202E\u05D0bc\u202Ddef\u2067\u0627",
      "\xF0\x9F\u05D0",
      "\u05D0 \u0651\u0651\u0651 (x)",
  };
  TFontCache fonts;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    auto text = VectorizeText({}, {line}, fonts);
    ASSERT_EQ(text->LineCount(), 1);
    EXPECT_GE(text->GetGlyphCount(0), 3);
    int64_t pen = std::numeric_limits<int32_t>::min();
    for (const TGlyphPointer& glyph : text->Lines()[0]) {
      // A mark may step back over its base, never further.
      EXPECT_GE(glyph.PenX, pen - 96);
      pen = std::max<int64_t>(pen, glyph.PenX);
    }
  }
}

// Digits after Arabic: the Arabic run shaped right to left in the face that
// has it (DejaVu Sans), standing right of the digits and the blank.
TEST(LiveText, DigitsInsideArabic) {
  const std::string arabic = "\u0645\u0631\u062D\u0628\u0627";  // marhaba
  TFontCache fonts;
  auto text = VectorizeText({}, {arabic + " 2024"}, fonts);
  THarfBuzzFont liberation(FaceFile("Arial"));
  THarfBuzzFont dejaVu(FaceFile("DejaVu Sans"));
  std::vector<uint16_t> expected;
  for (char32_t c : std::u32string_view(U"2024 ")) expected.push_back(liberation.Nominal(c));
  for (const auto& placed : dejaVu.Shape(arabic, HB_DIRECTION_RTL))
    expected.push_back(placed.Glyph);
  EXPECT_EQ(GlyphsOf(*text), expected);
  const TGlyphLine& line = text->Lines()[0];
  for (size_t i = 0; i < line.size(); ++i)
    EXPECT_EQ(line[i].FontKey, i < 5 ? "Arial:" : "DejaVu Sans:") << i;
}

// Marks stand where the font attaches them: a shadda over seen and over beh,
// against HarfBuzz's own placement in the same face.
TEST(LiveText, MarksKeepTheShapersOffsets) {
  THarfBuzzFont dejaVu(FaceFile("DejaVu Sans"));
  for (const std::string word : {"\u0633\u0651", "\u0628\u0651"}) {
    SCOPED_TRACE(word);
    TFontCache fonts;
    auto text = VectorizeText({}, {word}, fonts);
    auto expected = dejaVu.Shape(word, HB_DIRECTION_RTL);
    ASSERT_EQ(text->GetGlyphCount(0), static_cast<int32_t>(expected.size()));
    bool lowered = false;
    for (int32_t g = 0; g < text->GetGlyphCount(0); ++g) {
      SCOPED_TRACE(g);
      auto metrics = text->GetGlyphMetrics(0, g);
      ASSERT_TRUE(metrics);
      const auto& placed = expected[static_cast<size_t>(g)];
      EXPECT_EQ(text->Lines()[0][static_cast<size_t>(g)].GlyphIndex, placed.Glyph);
      EXPECT_NEAR(metrics->PenX, placed.X, 1.0);
      EXPECT_NEAR(metrics->OffsetY, placed.Y, 0.01);
      lowered = lowered || metrics->OffsetY > 5;
    }
    EXPECT_TRUE(lowered);  // the shadda sits well down from where its glyph alone would
  }
}

TEST(LiveText, RenderedLineHasInkInsideItsLineBox) {
  auto text = VectorizeText({}, {"Hello, World"});
  TTextProducer producer;
  producer.SetVectorText(text);
  TRef<TBitmap> picture = producer.RenderBitmap({});
  ASSERT_TRUE(picture);
  TMeasuredSize size = MeasureText(*text, 0, 1);
  EXPECT_EQ(picture->Width(), static_cast<int32_t>(size.Width));
  EXPECT_EQ(picture->Height(), static_cast<int32_t>(size.Height));
  ASSERT_EQ(producer.LineBoxes().size(), 1u);
  const TLineBox& box = producer.LineBoxes()[0];
  int opaque = 0;
  for (int32_t y = 0; y < picture->Height(); ++y)
    for (int32_t x = 0; x < picture->Width(); ++x) {
      uint32_t pixel = picture->Pixel(x, y);
      EXPECT_EQ(pixel & 0xFFFFFF, 0xFFFFFFu);
      if (pixel >> 24 == 0) continue;
      if (pixel >> 24 == 255) ++opaque;
      EXPECT_GE(x, box.Left - 1);
      EXPECT_LE(x, box.Right);
      EXPECT_GE(y, box.Top);
      EXPECT_LE(y, box.Bottom);
    }
  EXPECT_GT(opaque, 500);
}

}  // namespace
}  // namespace viv
