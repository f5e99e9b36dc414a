#include "audio/decoders/mpeg_converter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/streams/mp3_shift_stream.h"
#include "sound_checks.h"

namespace viv {
namespace {

using test::FixturePath;
using test::OpenFixture;
using test::Take;

// tone-id3.mp3: 4096 bytes of ID3v2 (with a false frame sync inside), 30 CBR
// frames of MPEG-2 layer III at 32 kbit/s, 16000 Hz stereo (144 bytes,
// 36 ms each), then 128 bytes of ID3v1.
TEST(MpegReaderTest, SkipsId3TagsAtBothEnds) {
  auto stream = TFileStream::Open(FixturePath("tone-id3.mp3"), TFileMode::Read);
  ASSERT_TRUE(stream);
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, "Tone-ID3.MP3");
  EXPECT_EQ(info.Kind, TMediaKind::Mpeg);
  EXPECT_EQ(info.DataOffset, 4096u);
  EXPECT_EQ(info.DataSize, 8544u - 4096 - 128);
  EXPECT_EQ(info.PcmFormat, MakePcmFormat(2, 16000, 16));
  EXPECT_DOUBLE_EQ(info.FrameDuration, 36.0);
  EXPECT_EQ(info.FrameSize, 144u);  // 576 / 8 * 32000 / 16000, never padded
  // 4320 bytes * 8 / 32 kbit/s
  EXPECT_EQ(info.Length, 1080u);
  // the whole file: 8544 * 8 / 32
  EXPECT_EQ(info.EstimatedLength, 2136u);
  EXPECT_FALSE(info.IsVbr());
  EXPECT_FALSE(info.HasXingHeader);
}

TEST(MpegReaderTest, FalseSyncNeedsASecondHeaderOneFrameLater) {
  std::string frames = ReadFileBytes(FixturePath("tone-id3.mp3")).substr(4096, 4320);
  // A valid-looking header (MPEG-1 layer III, 128 kbit/s, 44100 Hz: 417 bytes)
  // whose successor is missing.
  std::string junk = std::string("\xFF\xFB\x90\x00", 4) + std::string(500, '\x11');
  TMemoryStream stream(junk + frames);
  TMediaInfo info = TMediaInfoExtractor::Extract(stream, "x.mp3");
  EXPECT_EQ(info.Kind, TMediaKind::Mpeg);
  EXPECT_EQ(info.DataOffset, junk.size());
  EXPECT_EQ(info.PcmFormat.SamplesPerSec, 16000u);
}

TEST(MpegReaderTest, ReadsTheXingHeader) {
  TMediaInfo info;
  auto c = OpenFixture("sweep-xing.mp3", &info);
  ASSERT_TRUE(c);
  EXPECT_TRUE(info.HasXingHeader);
  EXPECT_TRUE(info.IsVbr());
  EXPECT_TRUE(info.HasXingTable);
  ASSERT_GT(info.XingFrames, 200u);
  // MPEG-2 layer III: 576 samples per frame at 22050 Hz.
  EXPECT_EQ(info.Length,
            static_cast<uint32_t>(std::lround(576.0 * info.XingFrames / 22050 * 1000)));
  EXPECT_EQ(info.PcmFormat, MakePcmFormat(1, 22050, 16));
}

// LAME's tag says its encoder put 576 samples before the sound and 756 after
// it; with the decoder's own 529 left out too, the six seconds come out
// sample-exact: 132300 samples, from the sweep's first on.
TEST(MpegConverterTest, DecodesTheStreamsOwnSamplesOnly) {
  TMediaInfo info;
  auto c = OpenFixture("sweep-xing.mp3", &info);
  ASSERT_TRUE(c);
  ASSERT_TRUE(info.HasEncoderDelay);
  EXPECT_EQ(info.EncoderDelay, 576u);
  EXPECT_EQ(info.EncoderPadding, 756u);
  EXPECT_EQ(info.XingFrames, (132300u + 576 + 756) / 576);
  std::vector<int16_t> all = test::DecodeAll(*c);
  EXPECT_EQ(all.size(), 132300u);
  EXPECT_NEAR(c->CurrentTime(), 6000, 0.01);
  // The sweep at half amplitude: rms of a sine of 16384.
  EXPECT_NEAR(test::Rms(all, 1, 0), 16384 / std::sqrt(2.0), 1500);
  // The sweep sounds from the first sample on: the delays before it are near
  // silence (their first 400 samples have an rms below 40), the sweep's start
  // has the rms of its half-amplitude sine.
  std::vector<int16_t> start(all.begin(), all.begin() + 400);
  EXPECT_NEAR(test::Rms(start, 1, 0), 16384 / std::sqrt(2.0), 1500);
}

TEST(MpegConverterTest, DecodesATone) {
  auto c = OpenFixture("tone-id3.mp3");
  ASSERT_TRUE(c);
  std::vector<int16_t> all = test::DecodeAll(*c);
  ASSERT_GT(all.size(), 2u * 16000 * 9 / 10);
  std::vector<int16_t> middle(all.begin() + 2 * 4000, all.begin() + 2 * 12000);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_NEAR(test::ZeroCrossingsPerSecond(middle, 2, ch, 16000), 882, 10);
    EXPECT_NEAR(test::Rms(middle, 2, ch), 16384 / std::sqrt(2.0), 1500);
  }
}

TEST(MpegConverterTest, SeekLandsWhereDecodingFromTheStartIs) {
  auto whole = OpenFixture("sweep-xing.mp3");
  ASSERT_TRUE(whole);
  std::vector<int16_t> reference = test::DecodeAll(*whole);
  auto c = OpenFixture("sweep-xing.mp3");
  ASSERT_TRUE(c);
  // 50 ms: decoding starts at 0 and drops 50 ms. The others start a frame at
  // or before t - 100 ms and drop up to t.
  for (double ms : {5000.0, 50.0, 2345.0, 100.0, 0.0}) {
    c->ConverterSeek(ms);
    EXPECT_DOUBLE_EQ(c->CurrentTime(), ms);
    std::vector<int16_t> piece = Take(*c, 2 * 4410);  // 200 ms
    size_t at = static_cast<size_t>(std::lround(ms * 22050 / 1000));
    EXPECT_LE(test::MaxDifference(piece, reference, at), 16) << ms;
    // One sample off would differ by far more on a sweep.
    EXPECT_GT(test::MaxDifference(piece, reference, at + 1), 200) << ms;
  }
}

TEST(MpegConverterTest, StreamInsideRiffDecodesAlikeThroughTheOffsetView) {
  TMediaInfo info;
  auto direct = OpenFixture("tone-riff-mp3.wav", &info);
  ASSERT_TRUE(direct);
  EXPECT_EQ(info.Kind, TMediaKind::Mpeg);
  EXPECT_EQ(info.InRiff, 1u);
  ASSERT_GT(info.DataOffset, 40u);

  auto file = TFileStream::Open(FixturePath("tone-riff-mp3.wav"), TFileMode::Read);
  auto view = MakeRef<TMp3ShiftStream>(file, info.DataOffset);
  TMediaInfo shifted = info;
  shifted.DataOffset = 0;
  auto viaView = OpenConverter(view, shifted);
  ASSERT_TRUE(viaView);
  std::vector<int16_t> a = test::DecodeAll(*direct);
  std::vector<int16_t> b = test::DecodeAll(*viaView);
  ASSERT_GT(a.size(), 2u * 22050 * 9 / 10);
  EXPECT_EQ(a, b);
}

TEST(Mp3ShiftStreamTest, HidesTheFirstBytes) {
  auto inner = MakeRef<TMemoryStream>(std::string("0123456789"));
  TMp3ShiftStream view(inner, 4);
  EXPECT_EQ(view.GetSize(), 6);
  EXPECT_EQ(view.Seek(1, TSeekOrigin::Begin), 1);
  char buffer[3];
  ASSERT_EQ(view.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "567");
  EXPECT_EQ(view.GetPosition(), 4);
  EXPECT_EQ(view.Seek(-2, TSeekOrigin::End), 4);
  EXPECT_EQ(view.Seek(-100, TSeekOrigin::Current), 0);
  EXPECT_THROW(view.Write("x", 1), EAssertionFailed);
}

}  // namespace
}  // namespace viv
