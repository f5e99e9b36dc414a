// Geometric transitions drawn off screen on a 200 × 100 frame (the drawer's
// camera one area height, 100 pixels, in front of the slide's centre): the
// old slide is red, or red and yellow halves; the new one blue. Expected
// pixels follow from the rules by hand.
#include <cmath>
#include <functional>
#include <numbers>

#include "transition_frames.h"
#include "transitions/geometric/page_curl.h"
#include "transitions/geometric/sweeps.h"
#include "transitions/geometric/turns.h"

namespace viv {
namespace {

using test::TRectSlide;
constexpr uint32_t kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00, kBlack = 0xFF000000;
constexpr uint32_t kAny = 1;  // a probe on the share of blue only

struct TProbe {
  int32_t X, Y;
  uint32_t Colour;    // exact, or kAny
  double Share = -1;  // of blue, when not negative
};

struct TGeometricCase {
  const char* Name;
  std::function<TRef<TDrawFilter>()> Make;
  double Edge;
  double Progress;
  bool Halves;  // the old slide red on the left, yellow on the right
  std::vector<TProbe> Probes;
};

template <class T, class... Args>
std::function<TRef<TDrawFilter>()> Make(Args... args) {
  return [=] { return TRef<TDrawFilter>(MakeRef<T>(args...)); };
}
std::function<TRef<TDrawFilter>()> Curl(int kind, int family, bool pipe, bool useColour = false) {
  return [=] {
    return TRef<TDrawFilter>(
        MakeRef<TRollEffect2>(kind, family, 0, pipe, useColour, kGreen, false, 0));
  };
}

// Red (255, 0, 0) times a brightness.
uint32_t Red(int brightness) { return kBlack | static_cast<uint32_t>(brightness) << 16; }
uint32_t Blue(int brightness) { return kBlack | static_cast<uint32_t>(brightness); }

const TGeometricCase kCases[] = {
    // Half a turn: the hand points down, the right half is swept.
    {"ClockHalf",
     Make<TClockEffect>(0.5, 0.5, false),
     0,
     0.5,
     false,
     {{150, 50, test::kNewColour},
      {102, 20, test::kNewColour},
      {102, 80, test::kNewColour},
      {97, 20, test::kOldColour},
      {50, 50, test::kOldColour}}},
    {"ClockHalfReversed",
     Make<TClockEffect>(0.5, 0.5, true),
     0,
     0.5,
     false,
     {{50, 50, test::kNewColour}, {97, 80, test::kNewColour}, {150, 50, test::kOldColour}}},
    // A quarter: the hand points right, the top-right quarter is swept.
    {"ClockQuarter",
     Make<TClockEffect>(0.5, 0.5, false),
     0,
     0.25,
     false,
     {{150, 20, test::kNewColour}, {150, 80, test::kOldColour}, {50, 20, test::kOldColour}}},
    // An edge of 20 seen from 50 pixels: 2 atan(0.2) = 0.3948. At half a
    // turn the hand is at π + 0.1974; straight down, 0.0123 before it, the
    // ramp is at 0.531: 255 - 119.5² / 128 = 143.4. The start edge, half as
    // wide now, is at 0.701 of its width 0.1384 right of up: 209.6.
    {"ClockSoftEdges",
     Make<TClockEffect>(0.5, 0.5, false),
     20,
     0.5,
     false,
     {{100, 90, kAny, 143.4 / 255},
      {105, 10, kAny, 209.6 / 255},
      {150, 50, test::kNewColour},
      {60, 50, test::kOldColour}}},
    // Pivot at the top edge's middle: at a quarter the broom lies at 45°,
    // having swept y < x - 100; at half, the right half.
    {"BroomDownFromTheTop",
     Make<TBroomEffect>(1, 0.0),
     0,
     0.25,
     false,
     {{190, 20, test::kNewColour}, {120, 60, test::kOldColour}, {50, 50, test::kOldColour}}},
    {"BroomHalf",
     Make<TBroomEffect>(1, 0.0),
     0,
     0.5,
     false,
     {{150, 50, test::kNewColour}, {50, 50, test::kOldColour}}},
    // Kind 9 sweeps back: y < 100 - x at a quarter.
    {"BroomBackwards",
     Make<TBroomEffect>(9, 0.0),
     0,
     0.25,
     false,
     {{10, 20, test::kNewColour}, {80, 60, test::kOldColour}, {150, 50, test::kOldColour}}},
    // Pivot 100 below the bottom: at half the broom stands upright, the
    // left half swept (clockwise from the bottom-left corner).
    {"BroomFromBelow",
     Make<TBroomEffect>(3, 100.0),
     0,
     0.5,
     false,
     {{50, 50, test::kNewColour}, {150, 50, test::kOldColour}}},
    // Flip at a quarter turned back about the right edge: the left edge at
    // 100 - 70.7 and depth 70.7 lands at 100 - 70.7 × 100 / 170.7 = 58.6;
    // brightness round(cos 45° × 155 + 100) = 210; the frame is black behind.
    {"FlipQuarter",
     Make<TOverturnEffect>(1, false, false, 0.5),
     0,
     0.25,
     false,
     {{55, 50, kBlack},
      {62, 50, Red(210)},
      {165, 50, Red(210)},
      {175, 50, kBlack},
      {65, 5, kBlack},
      {65, 30, Red(210)}}},
    // About the centre line: the left edge goes back to 47.8, the right one
    // comes forward past the frame.
    {"FlipAboutTheCentre",
     Make<TOverturnEffect>(5, false, false, 0.5),
     0,
     0.25,
     false,
     {{45, 50, kBlack}, {50, 50, Red(210)}, {199, 50, Red(210)}}},
    // Past the middle the new slide shows, its right edge gone back to 141.4.
    {"FlipThreeQuarters",
     Make<TOverturnEffect>(1, false, false, 0.5),
     0,
     0.75,
     false,
     {{35, 50, Blue(210)}, {138, 50, Blue(210)}, {145, 50, kBlack}}},
    // Half way the slide stands edge-on: nothing of it shows.
    {"FlipEdgeOn",
     Make<TOverturnEffect>(1, false, false, 0.5),
     0,
     0.5,
     false,
     {{100, 50, kBlack}, {10, 50, kBlack}, {190, 50, kBlack}}},
    // Eased, a quarter of the time is an eighth of the turn: the left edge at
    // 100 - 92.4 × 100 / 138.3 = 33.2, brightness round(cos 22.5° × 155 + 100) = 243.
    {"FlipEased",
     Make<TOverturnEffect>(1, true, false, 0.5),
     0,
     0.25,
     false,
     {{31, 50, kBlack}, {36, 50, Red(243)}}},
    // Swap at a quarter (eased to 0.125): the old slide moves right by
    // 200 sin(π/8) = 76.5 and back to depth 50 + 0.1305 (200 - x): it covers
    // 86.7 ... 200 on the frame. The new one, far back at 350 + 0.793 x,
    // shows left of it between 60.8 and its edge, with its reflection below.
    {"SwapQuarter",
     Make<TTwoSlidesEffect>(1, 60.0, 1.0, 4.0),
     0,
     0.25,
     false,
     {{150, 50, test::kOldColour},
      {95, 50, test::kOldColour},
      {75, 50, test::kNewColour},
      {55, 50, kBlack},
      {75, 20, kBlack}}},
    // Half way both slides are a whole width apart at depth 200 plus their
    // turn: the old one shows at 125 ... 200, the new one at 0 ... 75.
    {"SwapHalf",
     Make<TTwoSlidesEffect>(1, 60.0, 1.0, 4.0),
     0,
     0.5,
     false,
     {{100, 50, kBlack},
      {150, 50, test::kOldColour},
      {40, 50, test::kNewColour},
      {128, 50, test::kOldColour},
      {72, 50, test::kNewColour}}},
    // Radius 0 is a 2-pixel cylinder; at half the line is at 99 and the part
    // beyond it lies turned back over x = 4.3 ... 99, the old slide's right
    // half mirrored: x shows the old slide's 204.3 - x.
    {"CurlHalf",
     Curl(1, 14, false),
     0,
     0.5,
     true,
     {{150, 50, test::kNewColour},
      {110, 50, test::kNewColour},
      {50, 50, kYellow},
      {95, 50, kYellow},
      {4, 50, kYellow},
      {3, 50, test::kOldColour}}},
    // The back of the paper in the shading colour.
    {"CurlColouredBack",
     Curl(1, 14, false, true),
     0,
     0.5,
     true,
     {{50, 50, kGreen}, {3, 50, test::kOldColour}, {150, 50, test::kNewColour}}},
    // A closed tube keeps what it rolled up: only the tube around 97 ... 101.
    {"CurlPipe",
     Curl(1, 14, true),
     0,
     0.5,
     true,
     {{150, 50, test::kNewColour}, {50, 50, test::kOldColour}, {120, 50, test::kNewColour}}},
    // Kind 5 unrolls the new slide from the left: at half the flat new part
    // is x ≥ 101, with its own left part turned back over 101 ... 195.7.
    {"CurlUnrolls",
     Curl(5, 14, false),
     0,
     0.5,
     true,
     {{50, 50, test::kOldColour}, {199, 50, test::kNewColour}, {150, 50, test::kNewColour}}},
    // Across the corner from the right-bottom: the line at 105.1 along the
    // diagonal, the corner swept, the opposite one untouched.
    {"CurlAcrossTheCorner",
     Curl(1, 15, false),
     0,
     0.5,
     false,
     {{190, 90, test::kNewColour}, {10, 90, test::kOldColour}, {1, 1, test::kOldColour}}},
};

TEST(Roller, CylinderMappingAndLinePositions) {
  constexpr double kPi = std::numbers::pi;
  TRoller3 open(1, {0, 0, 200, 100}, 10, false);
  EXPECT_DOUBLE_EQ(open.Start(), 200);  // nothing beyond the right edge yet
  EXPECT_DOUBLE_EQ(open.End(), -10);    // the cylinder has left on the left
  EXPECT_EQ(open.Segments(), 3);        // max(3, 10 / 10)
  struct TCase {
    double B, Along, Lift;
  };
  // Along = R sin m + cos m (b - mR), lift = (1 - cos m) R, m = min(b / R, π).
  const TCase kOpen[] = {{0, 0, 0}, {5 * kPi, 10, 10}, {10 * kPi, 0, 20}, {10 * kPi + 7, -7, 20}};
  for (const TCase& c : kOpen) {
    double along, lift, angle;
    open.Map(c.B, along, lift, angle);
    EXPECT_NEAR(along, c.Along, 1e-9) << c.B;
    EXPECT_NEAR(lift, c.Lift, 1e-9) << c.B;
  }
  // A closed tube turns through 2π and goes on flat beyond it.
  TRoller3 tube(1, {0, 0, 200, 100}, 10, true);
  double along, lift, angle;
  tube.Map(15 * kPi, along, lift, angle);
  EXPECT_NEAR(along, -10, 1e-9);
  EXPECT_NEAR(lift, 10, 1e-9);
  tube.Map(20 * kPi + 3, along, lift, angle);
  EXPECT_NEAR(along, 3, 1e-9);
  EXPECT_NEAR(lift, 0, 1e-9);
  // Across the corner: positions along the diagonal (1, 1) / √2.
  TRoller3 corner(5, {0, 0, 200, 100}, 150, false);
  EXPECT_NEAR(corner.Start(), 300 / std::sqrt(2.0), 1e-9);
  EXPECT_DOUBLE_EQ(corner.End(), -150);
  EXPECT_EQ(corner.Segments(), 8);
  // A radius from the show below 2 pixels is 2.
  EXPECT_DOUBLE_EQ(TRoller3(1, {0, 0, 200, 100}, -5, false).Radius(), 2);
}

class GeometricFilters : public test::TransitionFrames {
 protected:
  void UseHalves(bool halves) {
    if (halves)
      fOld = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, 100, 100, test::kOldColour},
                                                                {100, 0, 200, 100, kYellow}});
    else
      fOld =
          MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, 200, 100, test::kOldColour}});
  }
};

TEST_F(GeometricFilters, ProbesShowWhatTheRulesGive) {
  Open(200, 100);
  for (const TGeometricCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    UseHalves(c.Halves);
    fEdge = c.Edge;
    TRef<TDrawFilter> filter = c.Make();
    TRef<TBitmap> frame = Frame(*filter, c.Progress);
    ASSERT_TRUE(frame);
    Keep(*frame, c.Name);
    for (const TProbe& probe : c.Probes) {
      SCOPED_TRACE(std::to_string(probe.X) + ", " + std::to_string(probe.Y));
      uint32_t pixel = frame->Pixel(probe.X, probe.Y);
      if (probe.Colour != kAny) {
        EXPECT_LE(test::ChannelDistance(pixel, probe.Colour), 3) << std::hex << pixel;
      }
      if (probe.Share >= 0) {
        EXPECT_NEAR(NewShare(*frame, probe.X, probe.Y), probe.Share, 0.03);
      }
    }
  }
}

TEST_F(GeometricFilters, StartWithTheOldSlideAndEndWithTheNew) {
  Open(200, 100);
  for (const TGeometricCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    UseHalves(false);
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

// Small steps of progress change few pixels: nothing jumps.
TEST_F(GeometricFilters, MoveContinuously) {
  Open(200, 100);
  UseHalves(false);
  for (const TGeometricCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    fEdge = 20;
    TRef<TDrawFilter> filter = c.Make();
    TRef<TBitmap> before = Frame(*filter, 0.6);
    TRef<TBitmap> after = Frame(*filter, 0.61);
    ASSERT_TRUE(before && after);
    int changed = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x)
        changed += test::ChannelDistance(before->Pixel(x, y), after->Pixel(x, y)) > 64;
    // A hundredth of the way moves at most a few columns' worth of the frame.
    EXPECT_LT(changed, 200 * 100 / 10);
  }
}

}  // namespace
}  // namespace viv
