// The mosaic's order for a seed and its tiles' opacity; slides moving in and
// pushing, checked by where the halves of each slide land.
#include "transition_frames.h"
#include "transitions/masks/moving_slides.h"
#include "transitions/masks/random_filter.h"
#include "transitions/masks/shape_masks.h"

namespace viv {
namespace {

using test::TRectSlide;

TEST(MosaicOrder, TheGeneratorGivesTheSameDelaysForTheSameSeed) {
  // state = state × 1664525 + 1013904223: from 12345 the first state is
  // 87628868 (0x05391C44); its top 23 bits 171150 / 2^23 = 0.0204, × 100 = 2.
  TMosaicRandom random(12345);
  EXPECT_NEAR(random.Next(), 0.0204027, 1e-6);
  EXPECT_EQ(random.State(), 0x05391C44u);
  auto a = MakeRef<TRandomFilter>(3, 12345, 2, 1);
  auto b = MakeRef<TRandomFilter>(3, 12345, 2, 1);
  auto c = MakeRef<TRandomFilter>(3, 54321, 2, 1);
  for (auto* f : {a.Get(), b.Get(), c.Get()}) f->Initialise({0, 0, 300, 200}, 0, 1000);
  EXPECT_EQ(a->Spread(), 100);
  EXPECT_EQ(a->Delays(), (std::vector<int32_t>{2, 1, 54, 63, 91, 11}));
  EXPECT_EQ(a->Delays(), b->Delays());
  EXPECT_NE(a->Delays(), c->Delays());
}

TEST(MosaicOrder, CountsFromTheShowAreBounded) {
  auto huge = MakeRef<TRandomFilter>(2000000000, 1, -5, 1 << 30);
  huge->Initialise({0, 0, 300, 200}, 0, 1000);
  EXPECT_EQ(huge->Columns(), TRandomFilter::kMaxCells);
  EXPECT_EQ(huge->Rows(), 1);
  EXPECT_EQ(huge->Spread(), 100000);
  EXPECT_EQ(huge->Delays().size(), size_t{TRandomFilter::kMaxCells});
}

class MovingAndMosaic : public test::TransitionFrames {};

TEST_F(MovingAndMosaic, TilesFadeInAfterTheirDelays) {
  Open(300, 200);
  auto mosaic = MakeRef<TRandomFilter>(3, 12345, 2, 1);
  // Cells of 100 × 100, delays 2 1 54 / 63 91 11 on a scale of 356. At 0.5,
  // k = trunc(178 - 256) = -78 and a cell shows 255 - (delay + 78); at 0.8,
  // k = trunc(284.8 - 256) = 28: delays below 28 are done.
  struct TCase {
    double Progress;
    int Alpha[6];
  };
  const TCase kCases[] = {{0.5, {175, 176, 123, 114, 86, 166}},
                          {0.8, {255, 255, 229, 220, 192, 255}}};
  for (const TCase& c : kCases) {
    TRef<TBitmap> frame = Frame(*mosaic, c.Progress);
    ASSERT_TRUE(frame);
    Keep(*frame, "Mosaic" + std::to_string(c.Progress));
    for (int cell = 0; cell < 6; ++cell) {
      SCOPED_TRACE(cell);
      EXPECT_NEAR(NewShare(*frame, cell % 3 * 100 + 50, cell / 3 * 100 + 50), c.Alpha[cell] / 255.0,
                  1.5 / 255);
    }
  }
}

TEST_F(MovingAndMosaic, SlidesMoveInAndPushOut) {
  Open(200, 100);
  constexpr uint32_t kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00;
  // Old: red left half, yellow right half. New: green left half, blue right half.
  fOld = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, 100, 100, test::kOldColour},
                                                            {100, 0, 200, 100, kYellow}});
  fNew = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, 100, 100, kGreen},
                                                            {100, 0, 200, 100, test::kNewColour}});
  struct TProbe {
    int32_t X, Y;
    uint32_t Colour;
  };
  struct TCase {
    const char* Name;
    bool Push;
    int Direction;
    double Progress;
    std::vector<TProbe> Probes;
  };
  const TCase kCases[] = {
      // From the right, half way: the new left half covers 100 ... 200.
      {"SlideFromTheRight", false, 2, 0.5, {{150, 50, kGreen}, {50, 50, test::kOldColour}}},
      // From the left, a quarter: offset 50 - 200, the new right half's last
      // 50 pixels at 0 ... 50.
      {"SlideFromTheLeft",
       false,
       1,
       0.25,
       {{25, 50, test::kNewColour}, {60, 50, test::kOldColour}, {150, 50, kYellow}}},
      // From the top, half way: rows 50 ... 100 of the new slide at 0 ... 50.
      {"SlideFromTheTop",
       false,
       3,
       0.5,
       {{150, 25, test::kNewColour}, {50, 25, kGreen}, {50, 75, test::kOldColour}}},
      {"SlideFromTheBottom", false, 4, 0.5, {{50, 25, test::kOldColour}, {50, 75, kGreen}}},
      // Push to the left: the old slide moves 100 to the left with the new one behind it.
      {"PushToTheLeft", true, 2, 0.5, {{50, 50, kYellow}, {150, 50, kGreen}}},
      {"PushToTheRight", true, 1, 0.5, {{50, 50, test::kNewColour}, {150, 50, test::kOldColour}}},
      {"PushDown", true, 3, 0.25, {{50, 10, kGreen}, {50, 30, test::kOldColour}}},
      {"PushUp", true, 4, 0.25, {{150, 80, test::kNewColour}, {150, 70, kYellow}}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRef<TSlideFilter> filter = c.Push ? TRef<TSlideFilter>(MakeRef<TPushFilter>(c.Direction))
                                       : MakeRef<TSlideFilter>(c.Direction);
    TRef<TBitmap> frame = Frame(*filter, c.Progress);
    ASSERT_TRUE(frame);
    Keep(*frame, c.Name);
    for (const TProbe& probe : c.Probes)
      EXPECT_EQ(frame->Pixel(probe.X, probe.Y), probe.Colour) << probe.X << ", " << probe.Y;
  }
}

// Small tiles cut the geometry at their boundaries: the frame is the same as
// with one tile.
TEST_F(MovingAndMosaic, SmallTilesDrawTheSameFrame) {
  Open(200, 100);
  fEdge = 30;
  auto whole = MakeRef<TCircleFilter>(0.3, 0.4, false);
  auto tiled = MakeRef<TCircleFilter>(0.3, 0.4, false);
  tiled->SetTileSize(32);
  TRef<TBitmap> a = Frame(*whole, 0.4);
  TRef<TBitmap> b = Frame(*tiled, 0.4);
  ASSERT_TRUE(a && b);
  int worst = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x)
      worst = std::max(worst, std::abs(int(a->Pixel(x, y) & 0xFF) - int(b->Pixel(x, y) & 0xFF)));
  EXPECT_LE(worst, 2);
  // Moving tiles keep together.
  auto slide = MakeRef<TSlideFilter>(2);
  slide->SetTileSize(32);
  TRef<TBitmap> moved = Frame(*slide, 0.37);
  ASSERT_TRUE(moved);
  for (int32_t x : {0, 73, 125, 126, 150, 199})
    EXPECT_EQ(moved->Pixel(x, 40), x < 126 ? test::kOldColour : test::kNewColour) << x;
}

}  // namespace
}  // namespace viv
