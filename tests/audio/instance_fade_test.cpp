// The gain a playback instance steps per frame while it fades in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/mixing/instance_fade.h"
#include "base/exceptions.h"

namespace viv::test {
namespace {

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  return samples;
}

TEST(InstanceFade, FadeInSteps16BitStereoFramesUpToFullGain) {
  // 4 frames of fade at 1000 Hz: 4 ms. Gains per frame 0, 0.25, 0.5, 0.75, then 1.
  TInstanceFade fade(16, 2, 1000);
  fade.StartFadeIn(4);
  auto data = Pcm16({1000, -1000, 1000, -1000, 1000, -1000, 1001, -1001, 1000, -1000, 1000, -1000});
  EXPECT_FALSE(fade.Apply(data).has_value());
  EXPECT_EQ(Samples16(data), (std::vector<int16_t>{0, 0, 250, -250, 500, -500, 751, -751, 1000,
                                                   -1000, 1000, -1000}));
  EXPECT_FALSE(fade.FadingIn());
  EXPECT_EQ(fade.Gain(), 1.0f);
}

TEST(InstanceFade, FadeOutFromThePartGainReachedReportsWhereItWentSilent) {
  TInstanceFade fade(16, 1, 1000);
  fade.StartFadeIn(4);
  auto first = Pcm16({400, 400});
  fade.Apply(first);  // gains 0 and 0.25, leaving 0.5
  EXPECT_EQ(Samples16(first), (std::vector<int16_t>{0, 100}));
  fade.StartFadeOut(2);  // step 0.5: the next frame at 0.5, then 0
  auto second = Pcm16({400, 400, 400, 400});
  const auto silenced = fade.Apply(second);
  ASSERT_TRUE(silenced.has_value());
  EXPECT_EQ(*silenced, 2u);  // the gain hit 0 after the first 2-byte frame
  EXPECT_EQ(Samples16(second), (std::vector<int16_t>{200, 0, 0, 0}));
  EXPECT_TRUE(fade.Silent());
  // Silence stays silence and is not reported again.
  auto third = Pcm16({400});
  EXPECT_FALSE(fade.Apply(third).has_value());
  EXPECT_EQ(Samples16(third), (std::vector<int16_t>{0}));
}

TEST(InstanceFade, EightBitScalesTheDistanceFromTheMiddle) {
  TInstanceFade fade(8, 1, 1000);
  fade.StartFadeIn(4);
  std::vector<uint8_t> data{228, 28, 228, 28, 200};
  fade.Apply(data);
  // Gains 0, 0.25, 0.5, 0.75, 1: distances +100 and -100 from 128.
  EXPECT_EQ(data, (std::vector<uint8_t>{128, 103, 178, 53, 200}));
}

TEST(InstanceFade, WithoutAFadeDataIsUntouched) {
  TInstanceFade fade(16, 2, 44100);
  auto data = Pcm16({123, -456});
  const auto before = data;
  EXPECT_FALSE(fade.Apply(data).has_value());
  EXPECT_EQ(data, before);
}

TEST(InstanceFade, LengthsAreAtLeastOneFrame) {
  TInstanceFade fade(16, 2, 44100);
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-5, 1}, {10, 441}, {1000, 44100}};
  for (auto [ms, frames] : cases) EXPECT_EQ(fade.FramesFor(ms), frames) << ms;
}

TEST(InstanceFade, OtherSampleSizesCannotFade) {
  TInstanceFade fade(24, 2, 44100);
  fade.StartFadeIn(10);
  std::vector<uint8_t> data(12);
  EXPECT_THROW(fade.Apply(data), EAssertionFailed);
}

TEST(InstanceFade, EndDelayCoversWhatIsQueued) {
  const struct {
    int64_t Queued, Extra;
    int32_t Rate, Delay;
  } cases[] = {
      {264600, 0, 176400, 1520},    // 1.5 s queued
      {176400, 882, 176400, 1025},  // plus 5 ms of the current fill
      {0, 0, 176400, 2020},         // nothing queued
      {88, 0, 176400, 2020},        // rounds to 0 ms
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstanceEndDelayMs(c.Queued, c.Extra, c.Rate), c.Delay) << c.Queued << "+" << c.Extra;
  }
}

}  // namespace
}  // namespace viv::test
