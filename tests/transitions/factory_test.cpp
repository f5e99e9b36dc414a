// Effect records to drawing filters: which filter, with which parameters,
// initialised for the slide area.
#include "transitions/transition_factory.h"

#include <gtest/gtest.h>

#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/shape_masks.h"

namespace viv {
namespace {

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
  TRef<TDrawFilter> filter = CreateTransitionFilter(*Effect(TEffectType::Dissolve, {true}),
                                                    {10, 20, 410, 320}, 0.05, 1500);
  ASSERT_TRUE(filter);
  EXPECT_TRUE(dynamic_cast<TAlphaFilter*>(filter.Get()));
  EXPECT_EQ(filter->Area(), (TPixelRect{10, 20, 410, 320}));
  EXPECT_DOUBLE_EQ(filter->EdgeWidth(), 20);  // 400 × 0.05
  EXPECT_DOUBLE_EQ(filter->Duration(), 1500);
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
  auto* square = dynamic_cast<TSquareFilter*>(filter.Get());
  ASSERT_TRUE(square);
  EXPECT_TRUE(square->Reversed());
  EXPECT_DOUBLE_EQ(square->CentreX(), 100);
  EXPECT_DOUBLE_EQ(square->CentreY(), 100);
  // Farthest: max(300, 100 × 2) = 300.
  EXPECT_DOUBLE_EQ(square->Reach(), 300);
}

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
  TRef<TDrawFilter> strips =
      CreateTransitionFilter(*Effect(TEffectType::Gates, first), {0, 0, 200, 100}, 0, 1000);
  ASSERT_TRUE(dynamic_cast<THLines*>(strips.Get()));
  EXPECT_TRUE(strips->Reversed());
}

TEST(TransitionFactory, NothingSelectedMakesNoFilter) {
  EXPECT_FALSE(CreateTransitionFilter(*Effect(TEffectType::Gates, std::vector<bool>(8, false)),
                                      {0, 0, 200, 100}, 0, 1000));
  EXPECT_FALSE(CreateDrawFilter({"TNoSuchFilter", {}, nullptr}));
}

TEST(TransitionFactory, AZeroDurationIsOverAtOnce) {
  TRef<TDrawFilter> filter = CreateTransitionFilter(*Effect(TEffectType::Dissolve, {true}),
                                                    {0, 0, 100, 100}, 0, 0);
  ASSERT_TRUE(filter);
  filter->SetTime(500);
  EXPECT_DOUBLE_EQ(filter->Progress(), 0);
  EXPECT_DOUBLE_EQ(filter->EndProgress(), 0);
}

}  // namespace
}  // namespace viv
