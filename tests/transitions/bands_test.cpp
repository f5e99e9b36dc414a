// The soft edge's bands: the easing curve and which bands a mask emits.
#include "transitions/core/bands.h"

#include <gtest/gtest.h>

#include <vector>

namespace viv {
namespace {

TEST(Bands, EasingIsSlowAtBothEnds) {
  EXPECT_DOUBLE_EQ(Ease(0), 0);
  EXPECT_DOUBLE_EQ(Ease(64), 32);  // 64² / 128
  EXPECT_DOUBLE_EQ(Ease(127.5), 255 - 127.5 * 127.5 / 128);
  EXPECT_DOUBLE_EQ(Ease(191), 255 - 32);  // 255 - 64² / 128
  EXPECT_DOUBLE_EQ(Ease(255), 255);
  const TEasingTable& table = EasingTable();
  EXPECT_DOUBLE_EQ(table.X[7], 127.5);
  EXPECT_DOUBLE_EQ(table.X[14], 255);
}

struct TBandCase {
  const char* Name;
  double Outer, Inner, Reach;
  std::vector<TBand> Expected;
};

class BandEmission : public ::testing::TestWithParam<TBandCase> {};

TEST_P(BandEmission, MatchesTheStepsWorkedOutByHand) {
  const TBandCase& c = GetParam();
  std::vector<TBand> bands;
  EmitBands(c.Outer, c.Inner, c.Reach, [&](const TBand& band) { bands.push_back(band); });
  ASSERT_EQ(bands.size(), c.Expected.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bands[i].Inner, c.Expected[i].Inner, 1e-3);
    EXPECT_NEAR(bands[i].Outer, c.Expected[i].Outer, 1e-3);
    EXPECT_NEAR(bands[i].InnerAlpha, c.Expected[i].InnerAlpha, 1e-2);
    EXPECT_NEAR(bands[i].OuterAlpha, c.Expected[i].OuterAlpha, 1e-2);
  }
}

// Steps of 10 / 14 pixels: only every third is more than 2 pixels on from
// the last band; the alphas are 255 - Ease(i × 255 / 14).
const TBandCase kBandCases[] = {
    {"NothingBeforeTheEdgeEnters", 0, -10, 100, {}},
    {"HardEdgeIsAFullBandAndAStep", 50, 50, 100, {{0, 50, 255, 255}, {50, 50, 255, 0}}},
    {"EdgeOfTenPixels",
     10,
     0,
     100,
     {{0, 2.142857, 255, 231.673},
      {2.142857, 4.285714, 231.673, 161.692},
      {4.285714, 6.428571, 161.692, 64.797},
      {6.428571, 8.571429, 64.797, 10.368},
      {8.571429, 10, 10.368, 0}}},
    {"FullInsideBeforeTheEdge",
     30,
     20,
     100,
     {{0, 20, 255, 255},
      {20, 22.142857, 255, 231.673},
      {22.142857, 24.285714, 231.673, 161.692},
      {24.285714, 26.428571, 161.692, 64.797},
      {26.428571, 28.571429, 64.797, 10.368},
      {28.571429, 30, 10.368, 0}}},
    // The edge has half entered: at radius 0 its opacity is 255 - Ease(127.5).
    {"EdgeStartsPartlyIn",
     5,
     -5,
     100,
     {{0, 2.142857, 127.002, 41.470},
      {2.142857, 4.285714, 41.470, 2.592},
      {4.285714, 5, 2.592, 0}}},
    // Nothing starts beyond the reach.
    {"StopsAtTheReach",
     10,
     0,
     3,
     {{0, 2.142857, 255, 231.673}, {2.142857, 4.285714, 231.673, 161.692}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, BandEmission, ::testing::ValuesIn(kBandCases),
                         [](const auto& c) { return std::string(c.param.Name); });

}  // namespace
}  // namespace viv
