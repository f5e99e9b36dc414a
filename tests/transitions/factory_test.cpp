// Effect records to drawing filters: which filter, with which parameters,
// initialised for the slide area.
#include "transitions/transition_factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "transitions/geometric/page_curl.h"
#include "transitions/geometric/sweeps.h"
#include "transitions/geometric/turns.h"
#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/moving_slides.h"
#include "transitions/masks/random_filter.h"
#include "transitions/masks/shape_masks.h"

namespace viv {
namespace {

// Builds an effect record from positional flags (the tests set action flags first, then one
// direction), integer and float parameters, with a single variant, so each test drives the factory
// with just the fields it needs.
TRef<TVivEffect> Effect(TEffectType type, std::vector<bool> flags, std::vector<int32_t> ints = {},
                        std::vector<double> floats = {}) {
  auto effect = MakeRef<TVivEffect>();
  effect->Type = type;
  effect->Flags = std::move(flags);
  effect->IntParams = std::move(ints);
  effect->FloatParams = std::move(floats);
  effect->VariantCount = 1;
  return effect;
}

TEST(TransitionFactory, DissolveIsAnInitialisedCrossFade) {
  // The area spans x 10 to 410 and y 20 to 320, so its width is 400 and the edge ratio 0.05 gives
  // an edge width of 20 pixels.
  TRef<TDrawFilter> filter = CreateTransitionFilter(*Effect(TEffectType::Dissolve, {true}),
                                                    {10, 20, 410, 320}, 0.05, 1500);
  ASSERT_TRUE(filter);
  EXPECT_TRUE(dynamic_cast<TAlphaFilter*>(filter.Get()));
  EXPECT_EQ(filter->Area(), (TPixelRect{10, 20, 410, 320}));
  EXPECT_DOUBLE_EQ(filter->EdgeWidth(), 20);  // 400 × 0.05
  EXPECT_DOUBLE_EQ(filter->Duration(), 1500);
  // Progress is time over duration: 375 of 1500 ms gives 0.25, while 3000 ms would give 2 but is
  // held at 1.
  filter->SetTime(3000);  // limited to the duration
  EXPECT_DOUBLE_EQ(filter->Progress(), 1);
  filter->SetTime(375);
  EXPECT_DOUBLE_EQ(filter->Progress(), 0.25);
}

TEST(TransitionFactory, ShapesTakeTheirCentreAndReverseFlag) {
  // Action flag 0 (reversed), direction 2: the rectangle at (25 %, 50 %).
  TRef<TDrawFilter> filter = CreateTransitionFilter(
      *Effect(TEffectType::Shapes, {true, false, false, false, true}, {25, 50}), {0, 0, 400, 200},
      0, 1000);
  // Index 4 is the first flag after the direction block starts, so it selects the square; the
  // centre comes from the integer parameters as percentages of the area: 25 % of 400 and 50 % of
  // 200 both give 100.
  auto* square = dynamic_cast<TSquareFilter*>(filter.Get());
  ASSERT_TRUE(square);
  EXPECT_TRUE(square->Reversed());
  EXPECT_DOUBLE_EQ(square->CentreX(), 100);
  EXPECT_DOUBLE_EQ(square->CentreY(), 100);
  // Farthest: max(300, 100 × 2) = 300.
  EXPECT_DOUBLE_EQ(square->Reach(), 300);
}

// Percent values far beyond the area are clamped rather than scaled: 2000000000 % of 400 would be
// eight million pixels, yet the centre lands at 4400, and -50 % of the height 200 still gives -100
// unclamped.
TEST(TransitionFactory, CentresFarOutsideAreBounded) {
  // "centerx" 2000000000 percent: the centre stays 10 areas to the right.
  TRef<TDrawFilter> filter = CreateTransitionFilter(
      *Effect(TEffectType::Shapes, {false, false, true, false, false}, {2000000000, -50}),
      {0, 0, 400, 200}, 0, 1000);
  auto* circle = dynamic_cast<TCircleFilter*>(filter.Get());
  ASSERT_TRUE(circle);
  EXPECT_DOUBLE_EQ(circle->CentreX(), 11 * 400);
  EXPECT_DOUBLE_EQ(circle->CentreY(), -100);
  // The offset is the centre's distance to the area's nearest corner, (400, 0): hypot(4000, 100).
  EXPECT_DOUBLE_EQ(circle->Offset(), std::hypot(11 * 400 - 400, 100));
}

// Gates and Page share the diagonal-line mask. Each direction picks its mode and whether the mask
// is flipped or reversed.
TEST(TransitionFactory, LineDirectionsPickTheirMasks) {
  struct TCase {
    TEffectType Type;
    int Direction;
    int Mode;  // of the diagonal lines
    bool Flip, Reverse;
  };
  const TCase kCases[] = {
      {TEffectType::Gates, 2, 1, false, true},  // (8, 1)
      {TEffectType::Gates, 7, 1, true, false},  // (8, 4)
      {TEffectType::Page, 0, 2, false, false},  // (10, 2)
      {TEffectType::Page, 2, 0, true, false},   // (10, 3)
      {TEffectType::Page, 7, 0, false, false},  // (10, 1)
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Direction);
    // Exactly one of the eight direction flags is set, so the direction alone decides the mask.
    std::vector<bool> flags(8, false);
    flags[c.Direction] = true;
    TRef<TDrawFilter> filter =
        CreateTransitionFilter(*Effect(c.Type, flags), {0, 0, 200, 100}, 0, 1000);
    auto* lines = dynamic_cast<TDiagLines*>(filter.Get());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->Mode(), c.Mode);
    EXPECT_EQ(lines->Flipped(), c.Flip);
    EXPECT_EQ(lines->Reversed(), c.Reverse);
  }
  // Gates direction 0: the vertical strips from the middle, closing.
  std::vector<bool> first(8, false);
  first[0] = true;
  // Direction 0 of Gates is the one case here that yields a different mask type, horizontal-line
  // strips, and it runs reversed.
  TRef<TDrawFilter> strips =
      CreateTransitionFilter(*Effect(TEffectType::Gates, first), {0, 0, 200, 100}, 0, 1000);
  ASSERT_TRUE(dynamic_cast<THLines*>(strips.Get()));
  EXPECT_TRUE(strips->Reversed());
}

// With action flag 1 and direction 4, the factory builds a clock that is mirrored but keeps its
// drawing order; the float parameter scales the broom's pivot distance.
TEST(TransitionFactory, HourHandIsAClockOrABroom) {
  // Two action flags, then nine directions; direction 4 is the clock.
  std::vector<bool> clock(11, false);
  clock[1] = true;
  clock[2 + 4] = true;
  TRef<TDrawFilter> filter = CreateTransitionFilter(*Effect(TEffectType::HourHand, clock, {}, {0}),
                                                    {0, 0, 400, 200}, 0, 1000);
  auto* hand = dynamic_cast<TClockEffect*>(filter.Get());
  ASSERT_TRUE(hand);
  EXPECT_TRUE(hand->Mirrored());
  EXPECT_FALSE(hand->Reversed());  // the drawing order stays
  // Direction 0 with action flag 1: the broom from the left-top corner,
  // backwards (kind 16), its pivot (400 + 200) / 2 × 0.5 = 150 beyond the corner.
  std::vector<bool> broomFlags(11, false);
  broomFlags[1] = true;
  broomFlags[2] = true;
  filter = CreateTransitionFilter(*Effect(TEffectType::HourHand, broomFlags, {}, {0.5}),
                                  {0, 0, 400, 200}, 0, 1000);
  // The pivot lies 150 pixels out along the corner's diagonal, so each coordinate is -150 / √2 ≈
  // -106.07.
  auto* broom = dynamic_cast<TBroomEffect*>(filter.Get());
  ASSERT_TRUE(broom);
  EXPECT_EQ(broom->Side(), TBroomEffect::UpLeft);
  EXPECT_TRUE(broom->Backwards());
  EXPECT_NEAR(broom->PivotX(), -150 / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(broom->PivotY(), -150 / std::sqrt(2.0), 1e-9);
}

// The same four-flag way vector serves Push and Slide. Push keeps the chosen direction, while
// Slide only reports the plain kind. Flip and Swap are checked by their filter type and kind.
TEST(TransitionFactory, MovingAndThreeDimensionalEffects) {
  std::vector<bool> way(4, false);
  way[0] = true;  // the first set flag gives kind 2
  auto push = CreateTransitionFilter(*Effect(TEffectType::Push, way), {0, 0, 400, 200}, 0, 1000);
  ASSERT_TRUE(dynamic_cast<TPushFilter*>(push.Get()));
  EXPECT_EQ(dynamic_cast<TPushFilter*>(push.Get())->Direction(), 2);
  auto slide = CreateTransitionFilter(*Effect(TEffectType::Slide, way), {0, 0, 400, 200}, 0, 1000);
  EXPECT_EQ(slide->Kind(), TTransitionFilter::TKind::Plain);
  std::vector<bool> flip{false, false, true, false, false, true};
  auto turn = CreateTransitionFilter(*Effect(TEffectType::Flip, flip, {}, {0.5}), {0, 0, 400, 200},
                                     0, 1000);
  ASSERT_TRUE(dynamic_cast<TOverturnEffect*>(turn.Get()));
  EXPECT_EQ(turn->Kind(), TTransitionFilter::TKind::Overturn);
  auto swap = CreateTransitionFilter(*Effect(TEffectType::Swap, way, {}, {4, 1, 60}),
                                     {0, 0, 400, 200}, 0, 1000);
  ASSERT_TRUE(dynamic_cast<TTwoSlidesEffect*>(swap.Get()));
  EXPECT_EQ(swap->Kind(), TTransitionFilter::TKind::TwoSlides);
  // The mosaic's first two integers are its columns and rows. Its appearance value 250 is at least
  // 100, so the resulting spread is 100000.
  auto mosaic = CreateTransitionFilter(*Effect(TEffectType::Mosaic, {true}, {4, 3, 250, 77}),
                                       {0, 0, 400, 200}, 0, 1000);
  auto* tiles = dynamic_cast<TRandomFilter*>(mosaic.Get());
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->Columns(), 4);
  EXPECT_EQ(tiles->Rows(), 3);
  EXPECT_EQ(tiles->Spread(), 100000);  // an appearance of 100 or more counts as 1000
}

// The first integer parameter chooses the tube: 1 turns the roller through 2π, 0 through π. The
// radius comes from the first float times the width: 400 × 0.1 = 40.
TEST(TransitionFactory, CurlsTakeTheirRadiusAndDirection) {
  // Action 0; direction 4 (stored reversed, position 3 of the block) rolls
  // parallel to an edge with kind 1; the radius is trunc(400 × 0.1).
  std::vector<bool> flags(12, false);
  flags[0] = true;
  flags[2 + 4] = true;
  auto filter = CreateTransitionFilter(*Effect(TEffectType::Curling, flags, {1, 0}, {0.1, 0.125}),
                                       {0, 0, 400, 200}, 0, 1000);
  auto* curl = dynamic_cast<TRollEffect2*>(filter.Get());
  ASSERT_TRUE(curl);
  EXPECT_EQ(curl->RollDirection(), 1);
  EXPECT_FALSE(curl->Unrolls());
  EXPECT_TRUE(curl->Reversed());  // the old slide is the one drawn through it
  ASSERT_TRUE(curl->Roller());
  EXPECT_DOUBLE_EQ(curl->Roller()->Radius(), 40);
  EXPECT_DOUBLE_EQ(curl->Roller()->Turn(), std::numbers::pi * 2);  // "pipe" 1
  // One segment per 10 pixels of radius gives 4 segments here.
  EXPECT_EQ(curl->Roller()->Segments(), 4);                        // 40 / 10
  // Radius 0 makes the smallest cylinder, 2 pixels.
  auto thin = CreateTransitionFilter(*Effect(TEffectType::Curling, flags, {0, 0}, {0, 0.125}),
                                     {0, 0, 400, 200}, 0, 1000);
  ASSERT_TRUE(dynamic_cast<TRollEffect2*>(thin.Get()));
  EXPECT_DOUBLE_EQ(dynamic_cast<TRollEffect2*>(thin.Get())->Roller()->Radius(), 2);
  EXPECT_DOUBLE_EQ(dynamic_cast<TRollEffect2*>(thin.Get())->Roller()->Turn(), std::numbers::pi);
}

// Both ways of getting nothing return an empty reference: an effect with no direction flag set,
// and a filter name the factory does not know.
TEST(TransitionFactory, NothingSelectedMakesNoFilter) {
  EXPECT_FALSE(CreateTransitionFilter(*Effect(TEffectType::Gates, std::vector<bool>(8, false)),
                                      {0, 0, 200, 100}, 0, 1000));
  EXPECT_FALSE(CreateDrawFilter({"TNoSuchFilter", {}, nullptr}));
}

// With duration 0, progress cannot be time over duration. Both progress and end progress stay at 0
// however far time is set.
TEST(TransitionFactory, AZeroDurationIsOverAtOnce) {
  TRef<TDrawFilter> filter =
      CreateTransitionFilter(*Effect(TEffectType::Dissolve, {true}), {0, 0, 100, 100}, 0, 0);
  ASSERT_TRUE(filter);
  filter->SetTime(500);
  EXPECT_DOUBLE_EQ(filter->Progress(), 0);
  EXPECT_DOUBLE_EQ(filter->EndProgress(), 0);
}

}  // namespace
}  // namespace viv
