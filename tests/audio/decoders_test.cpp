// Every kind of sound file through the converter its kind selects.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "sound_checks.h"

namespace viv {
namespace {

using test::OpenFixture;

struct TFixtureCase {
  const char* File;
  TMediaKind Kind;
  uint16_t Channels;  // of the decoded format
  uint32_t Rate;      // of the decoded format
  uint32_t LengthMs;  // as the extractor reports it
  int SeekSamples;    // how far from the wanted 44100 Hz frame a seek may land
};

class DecoderTest : public testing::TestWithParam<TFixtureCase> {};

// All fixtures hold a 441 Hz sine at half amplitude in both channels.
constexpr double kToneRms = 16422 / 1.4142135623730951;
constexpr double kCrossingsPerSecond = 2 * 441;

TEST_P(DecoderTest, ReadsTheFormatAndLength) {
  const TFixtureCase& c = GetParam();
  TMediaInfo info;
  auto converter = OpenFixture(c.File, &info);
  ASSERT_TRUE(converter);
  EXPECT_EQ(info.Kind, c.Kind);
  EXPECT_EQ(info.PcmFormat.Channels, c.Channels);
  EXPECT_EQ(info.PcmFormat.SamplesPerSec, c.Rate);
  EXPECT_NEAR(info.Length, c.LengthMs, 2);
}

TEST_P(DecoderTest, DecodesTheToneInTheMixingFormat) {
  auto converter = OpenFixture(GetParam().File);
  ASSERT_TRUE(converter);
  converter->SetOutputFormat(MixingFormat());
  std::vector<int16_t> all = test::DecodeAll(*converter);
  ASSERT_GT(all.size(), 2u * 44100 * 95 / 100);
  // The middle half second, away from encoder delays and fades.
  std::vector<int16_t> middle(all.begin() + 2 * 11025, all.begin() + 2 * 33075);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_NEAR(test::ZeroCrossingsPerSecond(middle, 2, ch, 44100), kCrossingsPerSecond, 8);
    EXPECT_NEAR(test::Rms(middle, 2, ch), kToneRms, 1200);
  }
}

TEST_P(DecoderTest, SeekMatchesDecodingFromTheStart) {
  auto whole = OpenFixture(GetParam().File);
  auto sought = OpenFixture(GetParam().File);
  ASSERT_TRUE(whole && sought);
  whole->SetOutputFormat(MixingFormat());
  sought->SetOutputFormat(MixingFormat());
  std::vector<int16_t> reference = test::DecodeAll(*whole);
  for (double ms : {500.0, 120.0, 0.0}) {
    sought->ConverterSeek(ms);
    EXPECT_DOUBLE_EQ(sought->CurrentTime(), ms);
    std::vector<int16_t> piece = test::Take(*sought, 4 * 4410);  // 100 ms
    // The resampler starts afresh after a seek: skip its first frames.
    constexpr size_t kSettle = 2 * 8;
    std::vector<int16_t> settled(piece.begin() + kSettle, piece.end());
    size_t at = static_cast<size_t>(std::lround(ms * 44.1)) * 2 + kSettle;
    // The frame where the piece fits the reference best; on a 441 Hz tone
    // one frame off already differs by some 1000.
    size_t best = 0;
    int bestDifference = 1 << 20;
    for (size_t o = at > 200 ? at - 200 : 0; o <= at + 200; o += 2) {
      int d = test::MaxDifference(settled, reference, o);
      if (d < bestDifference) {
        bestDifference = d;
        best = o;
      }
    }
    EXPECT_LE(bestDifference, 80) << ms;
    EXPECT_NEAR(static_cast<double>(best) / 2, static_cast<double>(at) / 2, GetParam().SeekSamples)
        << ms;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecoderTest,
    testing::Values(
        // 22528 data bytes at 22311 bytes per second
        TFixtureCase{"tone-adpcm.wav", TMediaKind::AdpcmWav, 2, 22050, 1010, 0},
        TFixtureCase{"tone.ogg", TMediaKind::Ogg, 2, 22050, 1000, 0},
        // the container keeps times in ms: a seek lands within one
        TFixtureCase{"tone.wma", TMediaKind::Wma, 2, 22050, 1021, 45},
        // 4388 - 104 bytes at the RIFF format's 4000 bytes per second
        TFixtureCase{"tone-riff-mp3.wav", TMediaKind::Mpeg, 2, 22050, 1071, 0}),
    [](const auto& p) {
      std::string name = p.param.File;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A WMA file keeps its packets' times in whole ms and its index may send a
// seek past the time asked for; the seek still lands on that very sample. A
// sweep, unlike a steady tone, matches the reference at one offset only.
TEST(WmaSeekTest, LandsOnTheSampleAskedFor) {
  auto whole = OpenFixture("sweep.wma");
  auto sought = OpenFixture("sweep.wma");
  ASSERT_TRUE(whole && sought);
  whole->SetOutputFormat(MixingFormat());
  sought->SetOutputFormat(MixingFormat());
  std::vector<int16_t> reference = test::DecodeAll(*whole);
  for (double ms : {250.0, 1000.0, 1337.0, 2345.0, 3000.0, 4321.0, 5500.0}) {
    sought->ConverterSeek(ms);
    std::vector<int16_t> piece = test::Take(*sought, 4 * 4410);  // 100 ms
    // The resampler starts afresh after a seek: skip its first frames.
    constexpr size_t kSettle = 2 * 8;
    std::vector<int16_t> settled(piece.begin() + kSettle, piece.end());
    size_t at = static_cast<size_t>(std::lround(ms * 44.1)) * 2 + kSettle;
    // Every frame within 150 ms of the wanted one.
    size_t best = 0;
    int bestDifference = 1 << 20;
    for (size_t o = at - 2 * 6615; o <= at + 2 * 6615; o += 2) {
      int d = test::MaxDifference(settled, reference, o);
      if (d < bestDifference) {
        bestDifference = d;
        best = o;
      }
    }
    EXPECT_LE(bestDifference, 300) << ms;
    // One sample of the 22050 Hz file is two frames here.
    EXPECT_NEAR(static_cast<double>(best) / 2, static_cast<double>(at) / 2, 2) << ms;
  }
}

// Times whose sample or byte positions overflow 64 bits when multiplied out
// move to the end of the data of the decoders that compute positions.
TEST(DecoderMoveTest, AMoveFarPastTheEndDeliversNothing) {
  for (const char* file : {"tone-adpcm.wav", "tone-riff-mp3.wav"}) {
    auto converter = OpenFixture(file);
    ASSERT_TRUE(converter) << file;
    converter->SetOutputFormat(MixingFormat());
    for (double ms : {1e7, 1e16, 1e18, 1e300}) {
      converter->ConverterSeek(ms);
      bool real = true;
      std::vector<int16_t> piece = test::Take(*converter, 4 * 441, &real);
      EXPECT_FALSE(real) << file << " " << ms;
      EXPECT_EQ(piece, std::vector<int16_t>(piece.size(), 0)) << file << " " << ms;
    }
  }
}

TEST(MediaLibraryTest, OtherFilesGoThroughTheMediaLibrary) {
  // The WMA fixture under another name is no longer the WMA library's.
  std::string bytes = ReadFileBytes(test::FixturePath("tone.wma"));
  struct {
    const char* Name;
    TMediaKind Kind;
  } cases[] = {
      {"clip.asf", TMediaKind::MediaLibrary},
      {"clip.asf?0", TMediaKind::MediaLibrary},
      {"clip.asf?1", TMediaKind::Unknown},  // there is no second stream
      {"clip.asf?x", TMediaKind::MediaLibrary},
  };
  for (const auto& c : cases) {
    auto stream = MakeRef<TMemoryStream>(bytes);
    TMediaInfo info = TMediaInfoExtractor::Extract(*stream, c.Name);
    EXPECT_EQ(info.Kind, c.Kind) << c.Name;
    if (info.Kind != TMediaKind::MediaLibrary) continue;
    EXPECT_EQ(info.PcmFormat, MixingFormat());
    EXPECT_NEAR(info.Length, 1021, 2);
    auto converter = OpenConverter(stream, info);
    ASSERT_TRUE(converter);
    EXPECT_EQ(converter->OutputFormat(), MixingFormat());
    std::vector<int16_t> all = test::DecodeAll(*converter);
    EXPECT_NEAR(static_cast<double>(all.size()) / 2 / 44.1, 1021, 60) << c.Name;
  }
}

TEST(MediaLibraryTest, GarbageIsUnknown) {
  auto stream = MakeRef<TMemoryStream>(std::string(5000, '\x5A'));
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "noise.bin").Kind, TMediaKind::Unknown);
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "noise.ogg").Kind, TMediaKind::Unknown);
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "noise.wma").Kind, TMediaKind::Unknown);
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "noise.mp3").Kind, TMediaKind::Unknown);
}

}  // namespace
}  // namespace viv
