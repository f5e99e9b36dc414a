#include <gtest/gtest.h>

#include <vector>

#include "text/layout/text_layout.h"
#include "text/layout/text_producer.h"

namespace viv {
namespace {

TPlacedGlyph Placed(int32_t pen, int32_t a, int32_t b, int32_t c, int32_t ascent, int32_t descent) {
  TPlacedGlyph glyph;
  glyph.Info.PenX = pen;
  glyph.Info.A = a;
  glyph.Info.B = b;
  glyph.Info.C = c;
  glyph.Info.Advance = a + b + c;
  glyph.Info.Ascent = ascent;
  glyph.Info.Descent = descent;
  return glyph;
}

// Face ascent 80, descent 20. Line 0: p, d, e, f = 0, -4, 26, 28 and
// 28, 29, 49, 46, ascents 80 and 90, descents 20 and 25; line 1: one glyph
// 0, 0, 10, 10.
TRef<TSimpleVectorText> TwoLines() {
  auto text = MakeRef<TSimpleVectorText>();
  TFaceMetrics face;
  face.Ascent = 80;
  face.Descent = 20;
  text->SetFace(face);
  text->Lines() = {{Placed(0, -4, 30, 2, 80, 20), Placed(28, 1, 20, -3, 90, 25)},
                   {Placed(0, 0, 10, 0, 80, 20)}};
  return text;
}

TEST(TextLayout, LineMetrics) {
  auto text = TwoLines();
  TLineMetrics m = text->GetLineMetrics(0);
  EXPECT_EQ(m.LeftOverhang, -4);   // leftmost -4 - first pen 0
  EXPECT_EQ(m.BlackWidth, 53);     // 49 - (-4)
  EXPECT_EQ(m.RightOverhang, -3);  // last end 46 - rightmost 49
  EXPECT_EQ(m.AdvanceWidth, 46);
  EXPECT_EQ(m.Ascent, 90);
  EXPECT_EQ(m.Descent, 25);
  EXPECT_EQ(m.Height, 115);
  // A line without glyphs has the face's ascent and descent.
  text->Lines().push_back({});
  TLineMetrics empty = text->GetLineMetrics(2);
  EXPECT_EQ(empty.AdvanceWidth, 0);
  EXPECT_EQ(empty.Ascent, 80);
  EXPECT_EQ(empty.Descent, 20);
}

// At scale 0.5: boxes top floor(-40), right R = ceil(23) and ceil(5), bottom
// ceil(10); Wc = 23; m_l = 2, m_r = 1.5, a_max = 45, d_max = 12.5, so t = 5,
// b = 3; y_1 = 50 + 50 L / 200; width 2 + 23 + 2 + 2 = 29, height
// 5 + round(y_1 + 50) + 3 + 2.
TEST(TextLayout, MeasuringAtLineSpacings) {
  struct TCase {
    int32_t Spacing;
    double SecondLine, ContentHeight, Height;
  };
  const TCase kCases[] = {
      {0, 50, 100, 110},
      {100, 75, 125, 135},
      {-50, 37.5, 87.5, 98},  // round(87.5) = 88
      {-200, 0, 50, 60},      // lines on top of each other
  };
  auto text = TwoLines();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Spacing);
    TTextLayout layout = LayOutText(*text, c.Spacing, 0.5);
    EXPECT_EQ(layout.Boxes[0].Top, -40);
    EXPECT_EQ(layout.Boxes[0].Right, 23);
    EXPECT_EQ(layout.Boxes[1].Right, 5);
    EXPECT_EQ(layout.Boxes[1].Bottom, 10);
    EXPECT_DOUBLE_EQ(layout.LineY[1], c.SecondLine);
    EXPECT_EQ(layout.TopExtra, 5);
    EXPECT_EQ(layout.BottomExtra, 3);
    TMeasuredSize size = MeasureText(*text, c.Spacing, 0.5);
    EXPECT_EQ(size.Width, 29);
    EXPECT_EQ(size.Height, c.Height);
    TLayoutBox box = GetLayoutBox(*text, c.Spacing, 0.5);
    EXPECT_DOUBLE_EQ(box.Left, 2);
    EXPECT_DOUBLE_EQ(box.Top, 5);
    EXPECT_DOUBLE_EQ(box.Width, 23);
    EXPECT_DOUBLE_EQ(box.Height, c.ContentHeight);
  }
  EXPECT_DOUBLE_EQ(GetLineHeight(*text, 0.5), 50);
}

TEST(TextLayout, NeverBelowOnePixel) {
  auto text = MakeRef<TSimpleVectorText>();
  text->Lines() = {{}};
  TMeasuredSize size = MeasureText(*text, 0, 0);
  TLayoutBox box = GetLayoutBox(*text, 0, 0);
  // 0 + 0 + 0 + 2 wide and high: the two pixels of room.
  EXPECT_EQ(size.Width, 2);
  EXPECT_EQ(size.Height, 2);
  EXPECT_EQ(box.Width, 1);
  EXPECT_EQ(box.Height, 1);
  TMeasuredSize negative = MeasureText(*TwoLines(), 0, -3);
  EXPECT_GE(negative.Width, 1);
  EXPECT_GE(negative.Height, 1);
}

// Line boxes after rendering: line i at x = 1 plus the alignment's offset,
// y = y_i + 1; its box (0, -40, R, 10) moved to (round(x), round(y + 40)).
TEST(TextLayout, AlignmentOfLineBoxes) {
  struct TCase {
    uint8_t Alignment;
    int64_t SecondLeft;
  };
  const TCase kCases[] = {
      {0, 1},
      {1, 1 + 23 / 2 - 5 / 2},  // round(Wc) ÷ 2 − R ÷ 2 = 11 - 2
      {2, 1 + 23 - 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.Alignment));
    TTextProducer producer;
    producer.SetVectorText(TwoLines());
    producer.SetAlignment(c.Alignment);
    TRenderTextOptions options;
    options.Scale = 0.5;
    producer.RenderBitmap(options);
    const auto& boxes = producer.LineBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Left, 1);
    EXPECT_EQ(boxes[0].Top, 1);
    EXPECT_EQ(boxes[0].Right, 24);
    EXPECT_EQ(boxes[0].Bottom, 51);
    EXPECT_EQ(boxes[1].Left, c.SecondLeft);
    EXPECT_EQ(boxes[1].Top, 51);
    EXPECT_EQ(boxes[1].Right, c.SecondLeft + 5);
    EXPECT_EQ(boxes[1].Bottom, 101);
  }
}

}  // namespace
}  // namespace viv
