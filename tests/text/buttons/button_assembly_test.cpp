// Nine-piece assembly and the HSL adjustment of button pictures.
#include <gtest/gtest.h>

#include <set>

#include "text/buttons/button_assembly.h"

namespace viv {
namespace {

// A 6 x 5 template: side pieces 2 wide, the top edge 1 high, the bottom edge 2
// high; Top and Bottom repeat column 2, Center column 3.
constexpr int32_t kTemplateWidth = 6, kTemplateHeight = 5;
const TButtonPieces kPieces = {{
    {"lt", 0, 0, 2, 1},  // LeftTop
    {"t", 2, 0, 3, 1},   // Top
    {"rt", 4, 0, 6, 1},  // RightTop
    {"r", 4, 1, 6, 3},   // Right
    {"rb", 4, 3, 6, 5},  // RightBottom
    {"b", 2, 3, 3, 5},   // Bottom
    {"lb", 0, 3, 2, 5},  // LeftBottom
    {"l", 0, 1, 2, 3},   // Left
    {"c", 3, 1, 4, 3},   // Center
}};

// Every pixel of every piece picture differs, alpha included.
uint32_t Tag(TButtonPiece piece, int32_t x, int32_t y) {
  uint32_t i = static_cast<uint32_t>(piece);
  return (0x80 + i) << 24 | i << 16 | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
}

struct TPieceSet {
  std::array<TRef<TBitmap>, kButtonPieceCount> Held;
  TButtonPieceBitmaps Pictures{};
  TPieceSet() {
    for (size_t i = 0; i < kButtonPieceCount; ++i) {
      Held[i] = MakeRef<TBitmap>(kTemplateWidth, kTemplateHeight, TPixelFormat::Argb32);
      for (int32_t y = 0; y < kTemplateHeight; ++y)
        for (int32_t x = 0; x < kTemplateWidth; ++x)
          Held[i]->SetPixel(x, y, Tag(static_cast<TButtonPiece>(i), x, y));
      Pictures[i] = Held[i].Get();
    }
  }
};

// What a button of width w shows at (x, y) when wide enough for its sides:
// the template's rows; the side columns as they are, the right ones moved to
// the right edge; the middle repeating the piece's first column.
uint32_t Expected(int32_t w, int32_t x, int32_t y) {
  using P = TButtonPiece;
  int band = y < 1 ? 0 : y < 3 ? 1 : 2;
  if (x < 2) return Tag(std::array{P::LeftTop, P::Left, P::LeftBottom}[band], x, y);
  if (x >= w - 2) return Tag(std::array{P::RightTop, P::Right, P::RightBottom}[band], x - w + 6, y);
  return Tag(std::array{P::Top, P::Center, P::Bottom}[band], band == 1 ? 3 : 2, y);
}

TEST(ButtonAssembly, SidesKeptMiddleRepeated) {
  TPieceSet set;
  for (int32_t width : {4, 5, 9, 300}) {
    SCOPED_TRACE(width);
    TRef<TBitmap> picture =
        AssembleButtonPicture(kPieces, set.Pictures, width, kTemplateHeight, {});
    ASSERT_EQ(picture->Width(), width);
    ASSERT_EQ(picture->Height(), kTemplateHeight);
    for (int32_t y = 0; y < kTemplateHeight; ++y)
      for (int32_t x = 0; x < width; ++x)
        ASSERT_EQ(picture->Pixel(x, y), Expected(width, x, y)) << x << "," << y;
  }
  // Spot checks written out: a middle pixel and the bottom right corner of a
  // 9-pixel button.
  TRef<TBitmap> picture = AssembleButtonPicture(kPieces, set.Pictures, 9, kTemplateHeight, {});
  EXPECT_EQ(picture->Pixel(5, 2), 0x88080302u);
  EXPECT_EQ(picture->Pixel(8, 4), 0x84040504u);
}

TEST(ButtonAssembly, NarrowerThanTheSides) {
  using P = TButtonPiece;
  TPieceSet set;
  struct TCase {
    int32_t Width;
    std::vector<std::vector<uint32_t>> Rows;
  };
  // Right pieces go over left ones; LeftBottom is drawn last of all.
  const TCase kCases[] = {
      {3,
       {{Tag(P::LeftTop, 0, 0), Tag(P::RightTop, 4, 0), Tag(P::RightTop, 5, 0)},
        {Tag(P::Left, 0, 1), Tag(P::Right, 4, 1), Tag(P::Right, 5, 1)},
        {Tag(P::Left, 0, 2), Tag(P::Right, 4, 2), Tag(P::Right, 5, 2)},
        {Tag(P::LeftBottom, 0, 3), Tag(P::LeftBottom, 1, 3), Tag(P::RightBottom, 5, 3)},
        {Tag(P::LeftBottom, 0, 4), Tag(P::LeftBottom, 1, 4), Tag(P::RightBottom, 5, 4)}}},
      {1,
       {{Tag(P::RightTop, 5, 0)},
        {Tag(P::Right, 5, 1)},
        {Tag(P::Right, 5, 2)},
        {Tag(P::LeftBottom, 0, 3)},
        {Tag(P::LeftBottom, 0, 4)}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Width);
    TRef<TBitmap> picture =
        AssembleButtonPicture(kPieces, set.Pictures, c.Width, kTemplateHeight, {});
    for (int32_t y = 0; y < kTemplateHeight; ++y)
      for (int32_t x = 0; x < c.Width; ++x)
        EXPECT_EQ(picture->Pixel(x, y), c.Rows[static_cast<size_t>(y)][static_cast<size_t>(x)])
            << x << "," << y;
  }
}

TEST(ButtonAssembly, RectanglesOutsideThePictures) {
  // Rectangles reaching far outside the 6 x 5 pictures read and write only
  // inside them (the sanitizer build checks every access).
  TPieceSet set;
  constexpr int32_t kMax = 2147483647, kMin = -2147483647 - 1;
  const TBtnIniString kWild[] = {{"w", kMin, kMin, kMax, kMax},
                                 {"w", -3, -3, 9, 9},
                                 {"w", 5, 4, 2, 1},
                                 {"w", kMax, 0, kMin, 5}};
  for (const auto& wild : kWild) {
    for (size_t i = 0; i < kButtonPieceCount; ++i) {
      TButtonPieces pieces = kPieces;
      pieces[i] = wild;
      for (int32_t width : {1, 7}) {
        TRef<TBitmap> picture =
            AssembleButtonPicture(pieces, set.Pictures, width, kTemplateHeight, {});
        EXPECT_EQ(picture->Width(), width);
      }
    }
  }
  // The whole picture from one wide piece: LeftTop copies itself in place.
  TButtonPieces pieces{};
  pieces[static_cast<size_t>(TButtonPiece::LeftTop)] = {"w", -3, -3, 9, 9};
  TRef<TBitmap> picture = AssembleButtonPicture(pieces, set.Pictures, 4, kTemplateHeight, {});
  for (int32_t y = 0; y < kTemplateHeight; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(picture->Pixel(x, y), Tag(TButtonPiece::LeftTop, x, y));
}

TEST(ButtonAssembly, StopQuery) {
  TPieceSet set;
  int asked = 0;
  AssembleButtonPicture(kPieces, set.Pictures, 9, kTemplateHeight, [&] {
    ++asked;
    return false;
  });
  // After every column: 5 for each of Center, Top, Bottom, 2 for each other piece.
  EXPECT_EQ(asked, 27);

  asked = 0;
  TRef<TBitmap> picture = AssembleButtonPicture(kPieces, set.Pictures, 9, kTemplateHeight, [&] {
    ++asked;
    return true;
  });
  EXPECT_EQ(asked, 1);
  // Each piece drew its first column: column 2 (the middle), 0 (left) and 7 (right).
  const std::set<int32_t> kDrawn = {0, 2, 7};
  for (int32_t y = 0; y < kTemplateHeight; ++y)
    for (int32_t x = 0; x < 9; ++x)
      EXPECT_EQ(picture->Pixel(x, y), kDrawn.count(x) ? Expected(9, x, y) : 0u) << x << "," << y;
}

TEST(ButtonHsl, FromRgb) {
  struct TCase {
    uint8_t R, G, B;
    THslColour Expected;
  };
  const TCase kCases[] = {
      {0, 0, 0, {0, 0, 0}},          {255, 255, 255, {0, 0, 255}},   {128, 128, 128, {0, 0, 128}},
      {255, 0, 0, {0, 254, 128}},    {0, 255, 0, {85, 254, 128}},    {0, 0, 255, {170, 254, 128}},
      {255, 128, 0, {21, 254, 128}}, {255, 0, 128, {234, 254, 128}}, {100, 50, 50, {0, 85, 75}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << +c.R << "," << +c.G << "," << +c.B);
    EXPECT_EQ(RgbToHsl(c.R, c.G, c.B), c.Expected);
  }
}

TEST(ButtonHsl, ToRgb) {
  struct TCase {
    THslColour Colour;
    uint32_t Expected;
  };
  const TCase kCases[] = {
      {{0, 0, 200}, 0xC8C8C8}, {{0, 254, 128}, 0xFF0101},  {{85, 254, 128}, 0x01FF01},
      {{0, 85, 75}, 0x643232}, {{21, 254, 128}, 0xFF7F01}, {{234, 254, 128}, 0xFF017F},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.Colour.H << "," << c.Colour.S << "," << c.Colour.L);
    EXPECT_EQ(HslToRgb(c.Colour), c.Expected);
  }
}

TEST(ButtonHsl, Shift) {
  struct TCase {
    THslColour Colour;
    int32_t Hue, Saturation, Lightness;
    THslColour Expected;
  };
  const TCase kCases[] = {
      {{0, 254, 128}, 360, 0, 0, {0, 254, 128}},
      {{0, 254, 128}, 720, 0, 0, {0, 254, 128}},
      {{0, 254, 128}, 90, 0, 0, {64, 254, 128}},
      {{0, 254, 128}, -90, 0, 0, {192, 254, 128}},
      {{200, 10, 10}, 100, 0, 0, {15, 10, 10}},  // 200 + 71 wraps
      {{0, 85, 75}, 0, 50, 10, {0, 213, 100}},   // 128 and 25 (of 25.6)
      {{0, 85, 75}, 0, -100, -10, {0, 0, 50}},
      {{0, 85, 75}, 0, 2147483647, -2147483647, {0, 255, 0}},
      // -1527099483 (of -2^31 x 256 / 360) wraps to 165.
      {{10, 85, 75}, -2147483647 - 1, 0, 0, {175, 85, 75}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.Hue << "," << c.Saturation << "," << c.Lightness);
    EXPECT_EQ(ShiftHsl(c.Colour, c.Hue, c.Saturation, c.Lightness), c.Expected);
  }
}

TEST(ButtonHsl, PictureAdjusted) {
  auto picture = MakeRef<TBitmap>(2, 3, TPixelFormat::Argb32);
  const uint32_t kColours[] = {0x40FF0000, 0xFF643232, 0x00FF8000,
                               0x80FF0080, 0xFFFFFFFF, 0x12000000};
  auto fill = [&] {
    for (int32_t i = 0; i < 6; ++i) picture->SetPixel(i % 2, i / 2, kColours[i]);
  };
  // No shift leaves even the colours the round trip would change.
  fill();
  AdjustButtonColours(*picture, 0, 0, 0, [] { return true; });
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(picture->Pixel(i % 2, i / 2), kColours[i]);

  // A full turn: the round trip of each colour, alpha kept.
  fill();
  int asked = 0;
  AdjustButtonColours(*picture, 360, 0, 0, [&] { return ++asked > 100; });
  EXPECT_EQ(asked, 3);  // once per row
  const uint32_t kRoundTrip[] = {0x40FF0101, 0xFF643232, 0x00FF7F01,
                                 0x80FF017F, 0xFFFFFFFF, 0x12000000};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(picture->Pixel(i % 2, i / 2), kRoundTrip[i]) << i;

  // Stopped after the first row.
  fill();
  AdjustButtonColours(*picture, 360, 0, 0, [] { return true; });
  EXPECT_EQ(picture->Pixel(0, 0), kRoundTrip[0]);
  EXPECT_EQ(picture->Pixel(0, 1), kColours[2]);
}

}  // namespace
}  // namespace viv
