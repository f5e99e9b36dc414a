/*
 * Checks how the extractor reads RIFF WAVE bytes into a TMediaInfo: the kind, format, data offset
 * and size, and the length in ms. Each test builds a file in memory from chunk helpers and passes
 * it through Extract. A parameterised suite feeds broken files to ReadRiff, then to Extract, which
 * may hand the stream on to the media library. The last test covers the name helpers.
 */
#include "audio/decoders/media_info_extractor.h"

#include <gtest/gtest.h>

#include "base/stream.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using test::Chunk;
using test::FormatBytes;
using test::Le16;
using test::Le32;
using test::Riff;

TMediaInfo Extract(const std::string& bytes, std::string_view name = "a.wav") {
  TMemoryStream stream(bytes);
  return TMediaInfoExtractor::Extract(stream, name);
}

TEST(MediaInfoExtractorTest, WalksPastOtherChunksToFormatAndData) {
  TWaveFormat f = MakePcmFormat(2, 44100, 16);
  std::string data(17640, '\x01');  // 100 ms
  // An odd-sized list chunk carries a pad byte.
  std::string bytes =
      Riff(Chunk("LIST", "abc") + std::string(1, '\0') + Chunk("fmt ", FormatBytes(f)) +
           Chunk("fact", Le32(4410)) + Chunk("data", data));
  TMediaInfo info = Extract(bytes);
  EXPECT_EQ(info.Kind, TMediaKind::PcmWav);
  EXPECT_EQ(info.PcmFormat, f);
  // 12 for the RIFF header, 12 for LIST (8 + 3 + the pad byte), 24 for fmt (8 + 16), 12 for fact
  // (8 + 4), then data's own 8-byte header: 68.
  EXPECT_EQ(info.DataOffset, 12u + 12 + 24 + 12 + 8);
  EXPECT_EQ(info.DataSize, data.size());
  // 17640 bytes at 44100 Hz × 2 channels × 2 bytes (176400 bytes/s) is 0.1 s.
  EXPECT_EQ(info.Length, 100u);
}

TEST(MediaInfoExtractorTest, KeepsTheAdpcmCoefficients) {
  TWaveFormat f{kWaveFormatAdpcm, 1, 22050, 11155, 512, 4, 32};
  std::string extra;
  // The bytes 1..32 let the test tell the first kept byte from the last.
  for (int i = 0; i < 32; ++i) extra += static_cast<char>(i + 1);
  std::string fmt = FormatBytes(f) + Le16(32) + extra;
  TMediaInfo info = Extract(Riff(Chunk("fmt ", fmt) + Chunk("data", std::string(1024, '\0'))));
  EXPECT_EQ(info.Kind, TMediaKind::AdpcmWav);
  EXPECT_EQ(info.PcmFormat.BlockAlign, 512);
  EXPECT_EQ(info.Extra[0], 1);
  EXPECT_EQ(info.Extra[31], 32);
  // round(1024 / 11155 * 1000)
  EXPECT_EQ(info.Length, 92u);
}

TEST(MediaInfoExtractorTest, DataClaimingMoreThanTheFileIsCut) {
  // The data chunk claims 0xFFFFFFF0 bytes, but only 4 follow in the file.
  std::string bytes = Riff(Chunk("fmt ", FormatBytes(MakePcmFormat(1, 8000, 8))) +
                           Chunk("data", "abcd", 0xFFFFFFF0u));
  TMediaInfo info = Extract(bytes);
  EXPECT_EQ(info.Kind, TMediaKind::PcmWav);
  EXPECT_EQ(info.DataSize, 4u);
}

struct TBadRiff {
  const char* Name;
  std::string Bytes;
};

class BadRiffTest : public testing::TestWithParam<TBadRiff> {};

TEST_P(BadRiffTest, IsNotRecognised) {
  TMemoryStream stream(GetParam().Bytes);
  TMediaInfo info;
  // A preset length shows that a failing ReadRiff leaves the info untouched.
  info.Length = 7;
  EXPECT_FALSE(TMediaInfoExtractor::ReadRiff(stream, info));
  EXPECT_EQ(info.Length, 7u);
  // The media library gets its turn; it may still read what is there.
  TMediaKind kind = TMediaInfoExtractor::Extract(stream, "a.wav").Kind;
  EXPECT_TRUE(kind == TMediaKind::Unknown || kind == TMediaKind::MediaLibrary);
}

TWaveFormat With(TWaveFormat f, uint16_t channels, uint32_t rate) {
  f.Channels = channels;
  f.SamplesPerSec = rate;
  return f;
}

// A valid mono 16-bit PCM format and a 16-byte data chunk that each bad case reuses, so every case
// breaks just one thing.
const TWaveFormat kPcm = MakePcmFormat(1, 8000, 16);
const std::string kData = Chunk("data", std::string(16, '\0'));

// Each case's Name becomes its test name through the lambda below.
INSTANTIATE_TEST_SUITE_P(
    Files, BadRiffTest,
    testing::Values(
        TBadRiff{"ChunkOf4GiB",
                 Riff(Chunk("LIST", "xx", 0xFFFFFFFFu) + Chunk("fmt ", FormatBytes(kPcm)) + kData)},
        TBadRiff{"FormatShorterThanPcm",
                 Riff(Chunk("fmt ", FormatBytes(kPcm).substr(0, 12)) + kData)},
        TBadRiff{"AdpcmFormatWithoutCoefficients",
                 Riff(Chunk("fmt ", FormatBytes({kWaveFormatAdpcm, 1, 22050, 11155, 512, 4, 0}) +
                                        Le16(32)) +
                      kData)},
        TBadRiff{"NoChannels", Riff(Chunk("fmt ", FormatBytes(With(kPcm, 0, 8000))) + kData)},
        TBadRiff{"RateZero", Riff(Chunk("fmt ", FormatBytes(With(kPcm, 1, 0))) + kData)},
        TBadRiff{"AdpcmRateZero",
                 Riff(Chunk("fmt ", FormatBytes({kWaveFormatAdpcm, 1, 0, 0, 512, 4, 32}) +
                                        Le16(32) + std::string(32, '\0')) +
                      kData)},
        TBadRiff{"NoDataChunk", Riff(Chunk("fmt ", FormatBytes(kPcm)))},
        TBadRiff{"NotWave", "RIFF" + Le32(4) + "AVI "}, TBadRiff{"TooShort", "RIFF"}),
    [](const auto& p) { return p.param.Name; });

TEST(MediaInfoExtractorTest, ExtensionAndStreamNumberComeFromTheName) {
  // The extension is lower-cased and taken from the part after the last backslash, without any
  // "?n" suffix; a last part without a dot gives "". The stream number is the number after "?",
  // else -1.
  EXPECT_EQ(SoundFileExtension("music\\Song.MP3"), ".mp3");
  EXPECT_EQ(SoundFileExtension("clip.avi?2"), ".avi");
  EXPECT_EQ(SoundFileExtension("a.b\\noext"), "");
  EXPECT_EQ(SoundStreamNumber("clip.avi?2"), 2);
  EXPECT_EQ(SoundStreamNumber("clip.avi?x"), -1);
  EXPECT_EQ(SoundStreamNumber("clip.avi"), -1);
}

}  // namespace
}  // namespace viv
