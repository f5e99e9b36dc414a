// Composite descriptions written and read back, concatenated, and refused.
#include <gtest/gtest.h>

#include <string>

#include "audio/music/composite_params.h"

namespace viv::test {
namespace {

// Prepends kCompositeMagic; LoadDescription refuses text that does not begin with it, even after
// one leading space.
std::string Tagged(std::string_view ini) { return std::string(kCompositeMagic) + std::string(ini); }

// Flattens each envelope into its list of points, so a whole set of envelopes can be compared in
// one EXPECT_EQ.
std::vector<std::vector<TVolumeItem>> PointsOf(const TVolumeParamsList& list) {
  std::vector<std::vector<TVolumeItem>> out;
  for (const auto& e : list.Envelopes()) out.push_back(e.Points());
  return out;
}

TEST(CompositeParams, WrittenDescriptionReadsBackTheSame) {
  TCompositeParams params;
  params.Duration = 18000;
  auto& a = params.AddItem("music\\a.mp3", 0, 250, 10000);
  a.Volumes.Add() = TVolumeParams({{8000, 1000}, {10000, 0}});
  auto& b = params.AddItem("LoadFromDisk:C:\\b.wav", 8000, 0, 10000);
  b.Volumes.Add() = TVolumeParams({{0, 0}, {2000, 1000}});
  b.Volumes.Add() = TVolumeParams({{0, 700}, {10000, 700}});
  params.MainVolume.emplace(false);
  params.MainVolume->Add() = TVolumeParams({{0, 1000}, {18000, 0}});
  // Automatic envelopes are never written.
  params.Items[0].Volumes.Prepare(10000);

  // The writer names point sections Vol_<item>_<envelope>_<point>: [Vol_1_1_0] is the first point
  // of the second envelope of item 1, and the main line uses MainVolume in place of an item
  // number.
  const std::string text = params.SaveDescription();
  EXPECT_TRUE(IsCompositeDescription(text));
  EXPECT_NE(text.find("[Vol_1_1_0]"), std::string::npos);
  EXPECT_NE(text.find("[Vol_MainVolume_0_1]"), std::string::npos);

  TCompositeParams back;
  ASSERT_TRUE(back.LoadDescription(text));
  EXPECT_EQ(back.Duration, 18000);
  ASSERT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[0].FileName, "music\\a.mp3");
  EXPECT_EQ(back.Items[0].BeginTime, 250);
  // Only the one envelope added by hand comes back; the one made by Prepare was not written.
  EXPECT_EQ(PointsOf(back.Items[0].Volumes),
            (std::vector<std::vector<TVolumeItem>>{{{8000, 1000}, {10000, 0}}}));
  EXPECT_EQ(back.Items[1].FileName, "LoadFromDisk:C:\\b.wav");
  EXPECT_EQ(back.Items[1].TimeLine, 8000);
  EXPECT_EQ(
      PointsOf(back.Items[1].Volumes),
      (std::vector<std::vector<TVolumeItem>>{{{0, 0}, {2000, 1000}}, {{0, 700}, {10000, 700}}}));
  ASSERT_TRUE(back.MainVolume.has_value());
  // The false given to emplace comes back as AntiClick().
  EXPECT_FALSE(back.MainVolume->AntiClick());
  EXPECT_EQ(PointsOf(*back.MainVolume),
            (std::vector<std::vector<TVolumeItem>>{{{0, 1000}, {18000, 0}}}));
  // Saving what was loaded reproduces the text exactly, so sections and keys are written in a
  // fixed order.
  EXPECT_EQ(back.SaveDescription(), text);
}

TEST(CompositeParams, ConcatenatedDescriptionsFollowEachOther) {
  const std::string first = Tagged(
      "[Main]\nDuration=5000\n[0]\nFileName=a.wav\nTimeLine=100\nDuration=4000\n"
      "[MainVolume]\nFadeCount=1\n[Vol_MainVolume_0_0]\n0=0\n1=500\n");
  const std::string second = Tagged(
      "[Main]\nDuration=3000\n[0]\nFileName=b.wav\nTimeLine=0\nDuration=3000\n"
      "[1]\nFileName=c.wav\nTimeLine=1000\nDuration=2000\n");
  const std::string third = Tagged("[Main]\nDuration=2000\n[0]\nFileName=d.wav\nTimeLine=500\n");
  TCompositeParams params;
  // Each tag starts a new part, with or without a line break before it. A part's items are shifted
  // by the durations of all parts before it: c.wav is 1000 + 5000 = 6000, d.wav is 500 + 5000 +
  // 3000 = 8500, and the total is 5000 + 3000 + 2000 = 10000.
  ASSERT_TRUE(params.LoadDescription(first + "\r\n" + second + third));
  EXPECT_EQ(params.Duration, 10000);
  const std::pair<const char*, int32_t> expected[] = {
      {"a.wav", 100}, {"b.wav", 5000}, {"c.wav", 6000}, {"d.wav", 8500}};
  ASSERT_EQ(params.Items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(params.Items[i].FileName, expected[i].first);
    EXPECT_EQ(params.Items[i].TimeLine, expected[i].second);
  }
  // Only the first part has main envelopes; the last part that has one wins.
  ASSERT_TRUE(params.MainVolume.has_value());
  // In a point section key 0 is the time and key 1 the volume, so the single point here is time 0
  // at volume 500.
  EXPECT_EQ(PointsOf(*params.MainVolume), (std::vector<std::vector<TVolumeItem>>{{{0, 500}}}));
}

TEST(CompositeParams, ATagInsideAValueDoesNotSplit) {
  // The tag sits in the middle of a line, so it stays part of the name and starts no new part.
  const std::string text =
      Tagged("[Main]\nDuration=100\n[0]\nFileName=x") + std::string(kCompositeMagic) + ".wav\n";
  TCompositeParams params;
  ASSERT_TRUE(params.LoadDescription(text));
  ASSERT_EQ(params.Items.size(), 1u);
  EXPECT_EQ(params.Items[0].FileName, "x" + std::string(kCompositeMagic) + ".wav");
}

TEST(CompositeParams, ReadingStopsAtGapsAndBadCounts) {
  struct TCase {
    const char* Ini;
    bool Valid;
    size_t Items;
    size_t Envelopes;  // of item 0
    size_t Points;     // of envelope 0 of item 0
  };
  const TCase cases[] = {
      {"[Main]\nDuration=100\n[0]\nFileName=a\n", true, 1, 0, 0},
      {"[Main]\nDuration=0\n[0]\nFileName=a\n", false, 1, 0, 0},
      {"[Main]\nDuration=-5\n[0]\nFileName=a\n", false, 1, 0, 0},
      {"[Main]\nDuration=100\n", false, 0, 0, 0},
      {"[Main]\nDuration=100\n[1]\nFileName=b\n", false, 0, 0, 0},
      // An empty name ends the items: the third is never reached.
      {"[Main]\nDuration=100\n[0]\nFileName=a\n[1]\nFileName=\n[2]\nFileName=c\n", true, 1, 0, 0},
      // Points stop at the first one whose volume is missing or negative.
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=1\n[Vol_0_0_0]\n0=0\n1=5\n"
       "[Vol_0_0_1]\n0=5\n1=-1\n[Vol_0_0_2]\n0=9\n1=9\n",
       true, 1, 1, 1},
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=1\n[Vol_0_0_0]\n0=0\n1=x\n", true, 1, 0, 0},
      // A count past the bound makes all envelopes unreadable.
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=1000001\n[Vol_0_0_0]\n0=0\n1=5\n", true, 1,
       0, 0},
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=-1\n[Vol_0_0_0]\n0=0\n1=5\n", true, 1, 0, 0},
      // The largest count over no points reads nothing and costs nothing.
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=1000000\n[1]\nFileName=b\nFadeCount="
       "1000000\n",
       true, 2, 0, 0},
      // A claimed count larger than the envelopes present reads those present.
      {"[Main]\nDuration=9\n[0]\nFileName=a\nFadeCount=1000000\n[Vol_0_0_0]\n0=0\n1=5\n", true, 1,
       1, 1},
  };
  // Each case loads into fresh params, so no items or envelopes carry over from an earlier case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ini);
    TCompositeParams params;
    // The result and the items read are checked separately: a refused description still keeps the
    // items read before it was judged, as the Duration=0 case with one item shows.
    EXPECT_EQ(params.LoadDescription(Tagged(c.Ini)), c.Valid);
    ASSERT_EQ(params.Items.size(), c.Items);
    // With no items there are no envelopes to check.
    if (c.Items == 0) continue;
    ASSERT_EQ(params.Items[0].Volumes.Count(), c.Envelopes);
    // Points are read only when an envelope exists; a case with no envelopes expects none.
    if (c.Envelopes > 0) {
      EXPECT_EQ(params.Items[0].Volumes.Envelopes()[0].Points().size(), c.Points);
    }
  }
}

TEST(CompositeParams, NegativeAndHugeValuesAreKeptWithoutOverflow) {
  TCompositeParams params;
  ASSERT_TRUE(params.LoadDescription(
      Tagged("[Main]\nDuration=2147483000\n[0]\nFileName=a\nTimeLine=-500\nBeginTime=-20\n"
             "Duration=-7\n") +
      Tagged("[Main]\nDuration=2147483000\n[0]\nFileName=b\nTimeLine=2147483000\n")));
  // Adding the parts' durations, 2147483000 + 2147483000, would overflow int32; the sum stops at
  // INT32_MAX.
  EXPECT_EQ(params.Duration, 2147483647);
  ASSERT_EQ(params.Items.size(), 2u);
  EXPECT_EQ(params.Items[0].TimeLine, -500);
  EXPECT_EQ(params.Items[0].BeginTime, -20);
  EXPECT_EQ(params.Items[0].Duration, -7);
  // The second part's start is shifted by the first part's duration and stops at INT32_MAX in the
  // same way, while the negative values of the first part are kept as written.
  EXPECT_EQ(params.Items[1].TimeLine, 2147483647);
}

TEST(CompositeParams, TextsWithoutTheTagAreNotDescriptions) {
  TCompositeParams params;
  EXPECT_FALSE(params.LoadDescription("[Main]\nDuration=100\n[0]\nFileName=a\n"));
  EXPECT_FALSE(params.LoadDescription(" " + Tagged("[Main]\nDuration=100\n[0]\nFileName=a\n")));
  // An empty text is no description either, and none of the three refused loads adds an item.
  EXPECT_FALSE(params.LoadDescription(""));
  EXPECT_TRUE(params.Items.empty());
  EXPECT_FALSE(IsCompositeDescription("music.mp3"));
}

TEST(CompositeParams, ANameWithALineBreakCannotBeWritten) {
  TCompositeParams params;
  params.Duration = 100;
  params.AddItem("a\nb", 0, 0, 100);
  // A line break in a value cannot be written in this line-based format, so SaveDescription gives
  // an empty string instead of a description.
  EXPECT_EQ(params.SaveDescription(), "");
}

}  // namespace
}  // namespace viv::test
