// Mask transitions drawn off screen on a 200 × 100 frame: the old slide is
// red, the new one blue, and each probe pixel's share of blue is compared
// with what the masks' rules give at its centre (x + 0.5, y + 0.5).
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "transition_frames.h"
#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/shape_masks.h"

namespace viv {
namespace {

struct TProbe {
  int32_t X, Y;
  double Share;  // of the new slide
};

struct TMaskCase {
  const char* Name;
  std::function<TRef<TDrawFilter>()> Make;
  double Edge;
  double Progress;
  std::vector<TProbe> Probes;
};

template <class T>
std::function<TRef<TDrawFilter>()> Shape(double x, double y, bool reverse = false) {
  return [=] { return TRef<TDrawFilter>(MakeRef<T>(x, y, reverse)); };
}
std::function<TRef<TDrawFilter>()> Diagonal(int group, int kind) {
  return [=] { return TRef<TDrawFilter>(TDiagLines::FromGroup(group, kind)); };
}

// Centre (100, 50); corners at 111.8 (circle), 150 (diamond) and 100 (the
// rectangle's measure max(|dx|, 2|dy|)) from it.
const TMaskCase kCases[] = {
    {"AlphaHalf",
     [] { return TRef<TDrawFilter>(MakeRef<TAlphaFilter>()); },
     0,
     0.5,
     {{0, 0, 128 / 255.0}, {199, 99, 128 / 255.0}}},
    {"CircleHalf",
     Shape<TCircleFilter>(0.5, 0.5),
     0,
     0.5,  // r = 55.9
     {{100, 50, 1}, {150, 50, 1}, {160, 50, 0}, {100, 99, 1}, {0, 0, 0}, {199, 99, 0}}},
    // Nearly done, every corner is in: r = 111.79, the corner pixel's centre at 111.13.
    {"CircleCoversTheCorners",
     Shape<TCircleFilter>(0.5, 0.5),
     0,
     0.9999,
     {{0, 0, 1}, {199, 0, 1}, {0, 99, 1}, {199, 99, 1}}},
    // r = 0.75 × 111.8 = 83.85 and the old slide is drawn inside it.
    {"CircleReversed",
     Shape<TCircleFilter>(0.5, 0.5, true),
     0,
     0.25,
     {{100, 50, 0}, {180, 50, 0}, {0, 0, 1}, {199, 99, 1}}},
    // From (300, 50): the area is 100 away; the reach is 304.1 - 100 = 204.1.
    {"CircleFromOutsideStartsAtTheNearestEdge",
     Shape<TCircleFilter>(1.5, 0.5),
     0,
     0.01,
     {{199, 50, 1}, {190, 50, 0}, {100, 50, 0}}},
    {"CircleFromOutsideQuarter",
     Shape<TCircleFilter>(1.5, 0.5),
     0,
     0.25,  // radius 151.0
     {{150, 50, 1}, {140, 50, 0}, {199, 0, 1}}},
    // A soft edge of 20: r = 0.5 × 131.8 = 65.9, opaque to 45.9; at 55.5 from
    // the centre the opacity lies between the steps at 54.47 (161.69) and
    // 57.33 (93.31): 137.
    {"CircleSoftEdge",
     Shape<TCircleFilter>(0.5, 0.5),
     20,
     0.5,
     {{100, 50, 1}, {144, 50, 1}, {155, 50, 137 / 255.0}, {167, 50, 0}}},
    // |dx| + |dy| < 75.
    {"RhombHalf",
     Shape<TRhombFilter>(0.5, 0.5),
     0,
     0.5,
     {{160, 60, 1}, {170, 60, 0}, {100, 5, 1}, {40, 20, 0}}},
    // max(|dx|, 2|dy|) < 50.
    {"SquareHalf",
     Shape<TSquareFilter>(0.5, 0.5),
     0,
     0.5,
     {{145, 50, 1}, {155, 50, 0}, {100, 72, 1}, {100, 78, 0}, {145, 72, 1}}},
    {"SquareCoversTheCorners",
     Shape<TSquareFilter>(0.5, 0.5),
     0,
     0.9999,
     {{0, 0, 1}, {199, 99, 1}}},
    // Strips 50 to 150 wide across.
    {"HLinesFromTheMiddle",
     Shape<THLines>(0.5, 0.5),
     0,
     0.5,
     {{60, 50, 1}, {140, 0, 1}, {40, 50, 0}, {155, 99, 0}}},
    {"HLinesReversed",
     Shape<THLines>(0.5, 0.5, true),
     0,
     0.25,  // old within 75
     {{100, 50, 0}, {30, 50, 0}, {10, 50, 1}, {190, 50, 1}}},
    {"HLinesFromTheRightEdge",
     Shape<THLines>(1, 0),
     0,
     0.5,  // from x = 100 on
     {{110, 50, 1}, {90, 50, 0}}},
    {"VLinesFromTheBottom",
     Shape<TVLines>(0, 1),
     0,
     0.25,  // from y = 75 on
     {{100, 80, 1}, {100, 70, 0}}},
    // Page kind 1: x + y < 150 is covered.
    {"DiagonalFromLeftTop", Diagonal(10, 1), 0, 0.5, {{60, 60, 1}, {90, 90, 0}, {0, 0, 1}}},
    // Page kind 2: x + y > 150.
    {"DiagonalFromRightBottom", Diagonal(10, 2), 0, 0.5, {{60, 60, 0}, {90, 90, 1}}},
    // Page kind 3: x - y < 50, from the left-bottom corner.
    {"DiagonalFlipped", Diagonal(10, 3), 0, 0.5, {{20, 80, 1}, {150, 20, 0}, {0, 99, 1}}},
    // Gates kind 2: |x + y - 150| < 75, from the diagonal through the centre.
    {"GatesOpen", Diagonal(8, 2), 0, 0.5, {{75, 75, 1}, {10, 10, 0}, {190, 90, 0}}},
    // Gates kind 1 closes: the old slide within 75 of that diagonal.
    {"GatesClose", Diagonal(8, 1), 0, 0.5, {{75, 75, 0}, {10, 10, 1}, {190, 90, 1}}},
};

class MaskFilters : public test::TransitionFrames {};

TEST_F(MaskFilters, ProbesShowTheSlideTheRulesGive) {
  Open(200, 100);
  for (const TMaskCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    fEdge = c.Edge;
    TRef<TDrawFilter> filter = c.Make();
    TRef<TBitmap> frame = Frame(*filter, c.Progress);
    ASSERT_TRUE(frame);
    Keep(*frame, c.Name);
    for (const TProbe& probe : c.Probes) {
      SCOPED_TRACE(std::to_string(probe.X) + ", " + std::to_string(probe.Y));
      EXPECT_NEAR(NewShare(*frame, probe.X, probe.Y), probe.Share, 0.02);
      // The two slides share the pixel: red + blue make the whole.
      uint32_t pixel = frame->Pixel(probe.X, probe.Y);
      EXPECT_NEAR(((pixel >> 16) & 0xFF) + (pixel & 0xFF), 255, 2);
    }
  }
}

// At 0 only the old slide shows, at the end only the new one, for every mask.
TEST_F(MaskFilters, StartWithTheOldSlideAndEndWithTheNew) {
  Open(200, 100);
  for (const TMaskCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    fEdge = 20;
    TRef<TDrawFilter> filter = c.Make();
    for (double progress : {0.0, 1.0}) {
      TRef<TBitmap> frame = Frame(*filter, progress);
      ASSERT_TRUE(frame);
      for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {100, 50}, {0, 99}, {199, 99}})
        EXPECT_EQ(frame->Pixel(x, y), progress == 0 ? test::kOldColour : test::kNewColour)
            << x << ", " << y << " at " << progress;
    }
  }
}

// A soft edge of 30 pixels (on a 480 × 270 frame) changes by at most 255 / 30 × 2 (the eased
// curve's steepest slope) = 17 per pixel, the rectangle's 16.9 pixels high
// top and bottom edges 30; a pixel through a crack between bands or tiles
// would jump far more.
TEST_F(MaskFilters, SoftEdgesHaveNoCracks) {
  Open(480, 270);
  fEdge = 30;
  struct TShape {
    const char* Name;
    std::function<TRef<TDrawFilter>()> Make;
    int Steepest;
  };
  const TShape kShapes[] = {
      {"circle", Shape<TCircleFilter>(0.3, 0.6), 20},
      {"rhomb", Shape<TRhombFilter>(0.5, 0.5), 20},
      {"square", Shape<TSquareFilter>(0.3, 0.5), 33},
      {"diagonal", Diagonal(8, 2), 20},
  };
  for (const auto& [name, make, limit] : kShapes) {
    SCOPED_TRACE(name);
    TRef<TDrawFilter> filter = make();
    filter->SetTileSize(32);  // the separator cuts every band many times
    TRef<TBitmap> frame = Frame(*filter, 0.6);
    ASSERT_TRUE(frame);
    int steepest = 0;
    for (int32_t y = 0; y < 269; ++y)
      for (int32_t x = 0; x < 479; ++x) {
        int here = frame->Pixel(x, y) & 0xFF;
        steepest = std::max({steepest, std::abs(here - int(frame->Pixel(x + 1, y) & 0xFF)),
                             std::abs(here - int(frame->Pixel(x, y + 1) & 0xFF))});
      }
    EXPECT_LE(steepest, limit);
    EXPECT_GT(steepest, 5);  // the edge is there
  }
}

}  // namespace
}  // namespace viv
