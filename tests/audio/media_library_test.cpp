// The door to FFmpeg: what it decodes and what it refuses to open. ctest runs
// this suite under valgrind as well, so it stays small.
#include <gtest/gtest.h>

#include <vector>

#include "audio/decoders/media_info_extractor.h"
#include "sound_checks.h"

namespace viv {
namespace {

using test::OpenFixture;

// The fixtures hold a 441 Hz sine at half amplitude in both channels.
constexpr double kToneRms = 16422 / 1.4142135623730951;
constexpr double kCrossingsPerSecond = 2 * 441;

// Streams whose channel layout FFmpeg names (here stereo) have it copied into
// the conversion, which once read an uninitialised layout.
TEST(MediaLibraryTest, DecodesStreamsWithANamedChannelLayout) {
  struct {
    const char* File;
    uint32_t LengthMs;  // the container's; Opus adds its pre-skip
  } cases[] = {{"tone.m4a", 1000}, {"tone.flac", 1000}, {"tone.opus", 1007}};
  for (const auto& c : cases) {
    TMediaInfo info;
    auto converter = OpenFixture(c.File, &info);
    ASSERT_TRUE(converter) << c.File;
    EXPECT_EQ(info.Kind, TMediaKind::MediaLibrary) << c.File;
    EXPECT_EQ(info.Length, c.LengthMs) << c.File;
    std::vector<int16_t> all = test::DecodeAll(*converter);
    ASSERT_GT(all.size(), 2u * 44100 * 95 / 100) << c.File;
    // The middle half second, away from encoder delays.
    std::vector<int16_t> middle(all.begin() + 2 * 11025, all.begin() + 2 * 33075);
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_NEAR(test::ZeroCrossingsPerSecond(middle, 2, ch, 44100), kCrossingsPerSecond, 8)
          << c.File;
      EXPECT_NEAR(test::Rms(middle, 2, ch), kToneRms, 1200) << c.File;
    }
  }
}

}  // namespace
}  // namespace viv
