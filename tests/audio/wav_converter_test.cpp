/*
 * Tests TWavConverter on in-memory wave files. Each file is inspected by TMediaInfoExtractor and
 * opened through OpenConverter, and output is read from Output().Data() and then removed with
 * Drop. The tests cover zero padding past the end of data, 128 as 8-bit silence, frame-aligned
 * seeking, CurrentTime after seeks and reads, float and 24-bit files arriving in MixingFormat,
 * resampling after SetOutputFormat, and CreateConverter throwing EAssertionFailed for Composite
 * and Unknown kinds.
 */
#include "audio/decoders/wav_converter.h"

#include <gtest/gtest.h>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using test::Samples16;

TRef<TWavConverter> OpenWave(const std::string& bytes) {
  auto stream = MakeRef<TMemoryStream>(bytes);
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, "sound.wav");
  return OpenConverter(stream, info);
}

// Requires at least n bytes buffered, which the preceding Read provides.
std::string Taken(TWavConverter& c, size_t n) {
  std::string out(reinterpret_cast<const char*>(c.Output().Data()), n);
  c.Output().Drop(n);
  return out;
}

// Ten samples make 20 bytes. The second read gets the last 4 bytes plus 12 zero bytes and still
// reports true; only a read with no data left reports false, and it still fills the buffer.
TEST(WavConverterTest, PadsTheEndWithZerosThenReportsNoData) {
  std::string data = Samples16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  auto c = OpenWave(test::WaveFile(MakePcmFormat(1, 8000, 16), data));
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Read(16));
  EXPECT_EQ(Taken(*c, 16), data.substr(0, 16));
  ASSERT_TRUE(c->Read(16));
  EXPECT_EQ(Taken(*c, 16), data.substr(16) + std::string(12, '\0'));
  EXPECT_FALSE(c->Read(16));
  EXPECT_EQ(Taken(*c, 16), std::string(16, '\0'));
}

// Unsigned 8-bit padding uses 0x80, the silent midpoint, not zero.
TEST(WavConverterTest, EightBitSilenceIs128) {
  auto c = OpenWave(test::WaveFile(MakePcmFormat(1, 8000, 8), "\x10\x20"));
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Read(4));
  EXPECT_EQ(Taken(*c, 4), "\x10\x20\x80\x80");
  EXPECT_FALSE(c->Read(2));
  EXPECT_EQ(Taken(*c, 2), "\x80\x80");
}

// Seeking turns milliseconds into bytes at 32 per ms, rounds, then cuts down to a 4-byte frame.
// Times before 0 start at frame 0, and times past the end leave nothing to read.
TEST(WavConverterTest, SeeksToWholeFrames) {
  // 8000 Hz stereo 16-bit: 32000 bytes per second, 4 per frame.
  std::string data;
  for (int16_t i = 0; i < 200; ++i) data += Samples16({i, static_cast<int16_t>(-i)});
  auto c = OpenWave(test::WaveFile(MakePcmFormat(2, 8000, 16), data));
  ASSERT_TRUE(c);
  struct {
    double Ms;
    int16_t FirstFrame;
  } cases[] = {
      {0, 0},      {1, 8},  // 32 bytes
      {0.1, 0},             // round(3.2) = 3 bytes, down to frame 0
      {0.2, 1},             // round(6.4) = 6 bytes, down to 4
      {-5, 0},              // before the start
      {1e12, 200},          // past the end: nothing left
  };
  for (const auto& k : cases) {
    c->ConverterSeek(k.Ms);
    // CurrentTime reports the requested time, not the frame-aligned position: 0.2 ms stays 0.2
    // although reading starts at byte 4, which is 0.125 ms.
    EXPECT_DOUBLE_EQ(c->CurrentTime(), std::max(k.Ms, 0.0));
    bool real = c->Read(4);
    std::string frame = Taken(*c, 4);
    if (k.FirstFrame >= 200) {
      EXPECT_FALSE(real);
      EXPECT_EQ(frame, std::string(4, '\0'));
    } else {
      EXPECT_EQ(frame, Samples16({k.FirstFrame, static_cast<int16_t>(-k.FirstFrame)})) << k.Ms;
    }
  }
}

TEST(WavConverterTest, TimeFollowsDeliveredBytes) {
  std::string data(32000, '\0');  // one second at 8000 Hz stereo 16-bit
  auto c = OpenWave(test::WaveFile(MakePcmFormat(2, 8000, 16), data));
  ASSERT_TRUE(c);
  c->ConverterSeek(250);
  // 750 ms are left: 24000 bytes.
  ASSERT_TRUE(c->Read(24000));
  EXPECT_DOUBLE_EQ(c->CurrentTime(), 1000);
  c->Output().Clear();
  // Padding after the end does not advance CurrentTime, which stays at the 1000 ms of real data.
  EXPECT_FALSE(c->Read(4));
  EXPECT_DOUBLE_EQ(c->CurrentTime(), 1000);
}

TEST(WavConverterTest, FloatFileComesOutInTheMixingFormat) {
  TWaveFormat f = MakePcmFormat(1, 44100, 32);
  f.FormatTag = kWaveFormatIeeeFloat;
  std::string data;
  for (float v : {0.5f, -0.25f, 0.0f}) data.append(reinterpret_cast<const char*>(&v), 4);
  auto c = OpenWave(test::WaveFile(f, data));
  ASSERT_TRUE(c);
  // The IEEE float tag is recognised as FloatWav, and the converter converts it to MixingFormat
  // rather than passing 32-bit floats through.
  EXPECT_EQ(c->MediaInfo().Kind, TMediaKind::FloatWav);
  EXPECT_EQ(c->OutputFormat(), MixingFormat());
  ASSERT_TRUE(c->Read(12));
  // One frame of resampler latency, then round(0.5 * 32767) and
  // round(-0.25 * 32767) on both sides.
  EXPECT_EQ(Taken(*c, 12), Samples16({0, 0, 16384, 16384, -8192, -8192}));
}

TEST(WavConverterTest, TwentyFourBitFileComesOutInTheMixingFormat) {
  // Samples 0x123456, -2 (0xFFFFFE) and 0: their upper two bytes, one frame
  // late (the resampler's interpolation lags by a frame).
  auto c = OpenWave(test::WaveFile(MakePcmFormat(1, 44100, 24),
                                   std::string("\x56\x34\x12\xFE\xFF\xFF\0\0\0", 9)));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->OutputFormat(), MixingFormat());
  // 12 bytes is three stereo 16-bit frames, one for each mono input frame, so the rate stays the
  // same here.
  ASSERT_TRUE(c->Read(12));
  EXPECT_EQ(Taken(*c, 12), Samples16({0, 0, 0x1234, 0x1234, -1, -1}));
}

TEST(WavConverterTest, RequestedOutputFormatResamples) {
  auto c = OpenWave(test::WaveFile(MakePcmFormat(1, 22050, 16), Samples16({100, 200, 300})));
  ASSERT_TRUE(c);
  // The format is set before the first Read. The output then matches the resampler test's 22050 Hz
  // mono to stereo case sample for sample, so the same interpolation and one-frame delay apply.
  c->SetOutputFormat(MixingFormat());
  ASSERT_TRUE(c->Read(24));
  EXPECT_EQ(Taken(*c, 24), Samples16({0, 0, 37, 37, 100, 100, 150, 150, 200, 200, 250, 250}));
}

TEST(WavConverterTest, FactoryRefusesCompositeDescriptions) {
  TMediaInfo info;
  info.Kind = TMediaKind::Composite;
  // Only concrete kinds can be built: Composite and Unknown both throw EAssertionFailed instead of
  // returning a converter.
  EXPECT_THROW(CreateConverter(info), EAssertionFailed);
  info.Kind = TMediaKind::Unknown;
  EXPECT_THROW(CreateConverter(info), EAssertionFailed);
}

}  // namespace
}  // namespace viv
