#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // fontconfig answers an unknown family with its default outline face.
  EXPECT_TRUE(vectorizer.IsOutlineFont(font));
  auto text = MakeSimpleVectorText(font, {"x"});
  EXPECT_EQ(text->GetGlyphCount(0), 1);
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
