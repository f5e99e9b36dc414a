// Envelope preparation and evaluation on the mixing format's byte positions.
#include <gtest/gtest.h>

#include "audio/mixing/mixing_format.h"
#include "audio/mixing/volume_envelope.h"

namespace viv::test {
namespace {

TEST(MixBytes, WholeFramesRoundedDown) {
  const std::pair<int64_t, int64_t> cases[] = {{0, 0},   {1, 176},   {10, 1764},  {1000, 176400},
                                               {3, 528}, {-1, -180}, {-10, -1764}};
  // 1 ms = 44.1 frames -> 44 frames; 3 ms = 132.3 -> 132; -1 ms = -44.1 -> -45 frames.
  for (auto [ms, bytes] : cases) EXPECT_EQ(MixBytes(ms), bytes) << ms;
}

TEST(VolumeEnvelope, PreparedPointsAreSortedOnePerTimeWithTheEndPoint) {
  TVolumeParams envelope({{2000, 500}, {0, 0}, {1000, 1000}, {1000, 200}});
  envelope.Prepare(3000);
  const auto& s = envelope.Segments();
  ASSERT_EQ(s.size(), 4u);
  // The first point added (2000, 500) gives the start gain 0.5; sorted, (0, 0)
  // comes first, the later (1000, 200) loses to (1000, 1000), and the end point
  // repeats the last volume added (200).
  EXPECT_EQ(s[0].Position, 0);
  EXPECT_TRUE(s[0].Flat);
  EXPECT_DOUBLE_EQ(s[0].EndGain, 0.0);
  EXPECT_EQ(s[1].Position, 176400);
  EXPECT_DOUBLE_EQ(s[1].Slope, 1000.0 / (250.0 * 176400));
  EXPECT_DOUBLE_EQ(s[1].EndGain, 1.0);
  EXPECT_EQ(s[2].Position, 352800);
  EXPECT_DOUBLE_EQ(s[2].Slope, -500.0 / (250.0 * 176400));
  EXPECT_EQ(s[3].Position, 529200);
  EXPECT_DOUBLE_EQ(s[3].EndGain, 0.2);
  EXPECT_FALSE(s[3].Flat);
  EXPECT_TRUE(s[3].Last);
  EXPECT_FALSE(s[2].Last);
}

TEST(VolumeEnvelope, SetAndStepFollowTheLine) {
  TVolumeParams envelope({{0, 0}, {1000, 1000}});
  envelope.Prepare(2000);
  // Halfway through the rise (22050 frames) the gain is 0.5.
  envelope.SetPosition(MixBytes(500));
  EXPECT_NEAR(envelope.Gain(), 0.5, 1e-12);
  envelope.SetPosition(0);
  EXPECT_DOUBLE_EQ(envelope.Gain(), 0.0);
  for (int64_t frame = 1; frame <= 22050; ++frame) envelope.StepTo(frame * 4);
  EXPECT_NEAR(envelope.Gain(), 0.5, 1e-9);
  for (int64_t frame = 22051; frame <= 60000; ++frame) envelope.StepTo(frame * 4);
  EXPECT_NEAR(envelope.Gain(), 1.0, 1e-9);
  EXPECT_TRUE(envelope.Unity());
  EXPECT_FALSE(envelope.Ended());
  // The envelope ends at its prepared length: frame 88200 is the first past it.
  envelope.SetPosition(88199 * 4);
  EXPECT_FALSE(envelope.Ended());
  envelope.StepTo(88200 * 4);
  EXPECT_TRUE(envelope.Ended());
  EXPECT_EQ(envelope.Gain(), 0.0);
}

TEST(VolumeEnvelope, BeforeTheFirstPointTheFirstVolumeHolds) {
  TVolumeParams envelope({{1000, 400}, {2000, 800}});
  envelope.Prepare(2000);
  const std::pair<int64_t, double> cases[] = {
      {0, 0.4}, {MixBytes(500), 0.4}, {MixBytes(1000), 0.4}, {MixBytes(1500), 0.6}};
  for (auto [position, gain] : cases) {
    envelope.SetPosition(position);
    EXPECT_NEAR(envelope.Gain(), gain, 1e-12) << position;
  }
}

TEST(VolumeEnvelope, UnityBandIsOpen) {
  const std::pair<int32_t, bool> cases[] = {{990, false}, {991, true}, {1009, true}, {1010, false}};
  for (auto [volume, unity] : cases) {
    TVolumeParams envelope({{0, volume}});
    envelope.Prepare(100);
    EXPECT_EQ(envelope.Unity(), unity) << volume;
  }
}

TEST(VolumeEnvelopeList, AntiClickFadesTenMsEachWayAndEndsAtTheLength) {
  TVolumeParamsList list(true);
  list.Prepare(1000);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_TRUE(list.Envelopes()[0].Automatic());
  list.SetPosition(0);
  EXPECT_DOUBLE_EQ(list.Gain(), 0.0);
  list.SetPosition(MixBytes(5));  // 220 frames into a 441-frame rise
  EXPECT_NEAR(list.Gain(), 220.0 / 441.0, 1e-12);
  list.SetPosition(MixBytes(500));
  EXPECT_TRUE(list.AllUnity());
  EXPECT_DOUBLE_EQ(list.Gain(), 1.0);
  list.SetPosition(MixBytes(1000) - 4);
  EXPECT_FALSE(list.Ended());
  list.SetPosition(MixBytes(1000));
  EXPECT_TRUE(list.Ended());
  // Preparing again replaces the automatic envelope instead of adding one.
  list.Prepare(500);
  EXPECT_EQ(list.Count(), 1u);
  TVolumeParamsList main(false);
  main.Prepare(1000);
  EXPECT_EQ(main.Count(), 0u);
  EXPECT_FALSE(main.Ended());
}

TEST(VolumeEnvelopeList, GainIsTheProductOfTheEnvelopesOffUnity) {
  TVolumeParamsList list(false);
  list.Add() = TVolumeParams({{0, 500}});
  list.Add() = TVolumeParams({{0, 400}});
  list.Add() = TVolumeParams({{0, 1005}});  // at unity: left out of the product
  list.Prepare(1000);
  list.SetPosition(0);
  EXPECT_NEAR(list.Gain(), 0.2, 1e-12);
}

}  // namespace
}  // namespace viv::test
