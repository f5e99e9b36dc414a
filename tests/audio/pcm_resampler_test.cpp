/*
 * Tests how TPcmResampler converts between wave formats. The Resample helper feeds a byte string
 * through Convert into a TLocalBuffer of the output format and reads the result back as 16-bit
 * samples. The tests cover quadratic interpolation, the one-frame delay whose state carries from
 * one call to the next, split calls matching one call, and output sizes that agree with
 * OutputSize. A parameterised table checks each input encoding and channel mix on a single frame.
 */
#include "audio/decoders/pcm_resampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/decoders/local_buffer.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using test::Samples16;

// Reads the output as int16_t, so it only makes sense for 16-bit output formats.
std::vector<int16_t> Resample(TPcmResampler& r, const std::string& input) {
  TLocalBuffer out(r.OutputFormat());
  size_t used = r.Convert(reinterpret_cast<const uint8_t*>(input.data()), input.size(), out);
  // Convert returns the bytes it consumed, and the check requires every whole input frame to be
  // taken in one call. For example, 7 bytes with BlockAlign 2 must report 6.
  EXPECT_EQ(used, input.size() / r.InputFormat().BlockAlign * r.InputFormat().BlockAlign);
  // Filled() is in bytes, two per sample, so an odd trailing byte would be dropped here.
  std::vector<int16_t> samples(out.Filled() / 2);
  std::memcpy(samples.data(), out.Data(), samples.size() * 2);
  return samples;
}

TEST(PcmResamplerTest, DoublesMonoToStereoByQuadraticInterpolation) {
  // Each input frame gives output at t = 1 (the middle of the last three
  // frames) and t = 1.5; the doubled value is rounded, then halved toward zero.
  TPcmResampler r(MakePcmFormat(1, 22050, 16), MakePcmFormat(2, 44100, 16));
  // Three mono input frames at twice the rate give six stereo frames, 12 samples, with both
  // channels equal. The first frame is zero because the interpolation starts from the zero state
  // held before any input.
  std::vector<int16_t> expected = {0, 0, 37, 37, 100, 100, 150, 150, 200, 200, 250, 250};
  EXPECT_EQ(Resample(r, Samples16({100, 200, 300})), expected);
  // OutputSize takes a count of input frames and returns bytes: 3 frames doubled in rate give 6
  // output frames of 4 bytes.
  EXPECT_EQ(r.OutputSize(3), 6u * 4u);
}

TEST(PcmResamplerTest, SameRateDelaysByOneFrame) {
  TPcmResampler r(MakePcmFormat(2, 44100, 16), MakePcmFormat(2, 44100, 16));
  // At equal rates the output is the input shifted by one frame. The zero frame comes first, and
  // the last frame (-5, -6) is held back until more input arrives.
  EXPECT_EQ(Resample(r, Samples16({1, 2, 3, 4, -5, -6})), (std::vector<int16_t>{0, 0, 1, 2, 3, 4}));
  // The state carries over into the next call.
  EXPECT_EQ(Resample(r, Samples16({7, 8})), (std::vector<int16_t>{-5, -6}));
}

TEST(PcmResamplerTest, SplitCallsMatchOneCall) {
  std::string input;
  // i * 97 % 2000 - 1000 gives values from -1000 to 999 that jump around, so any error at the
  // split would show in the samples.
  for (int i = 0; i < 300; ++i) input += Samples16({static_cast<int16_t>(i * 97 % 2000 - 1000)});
  // A step of 1/4 input frame is exact, so the kept fraction loses nothing.
  TPcmResampler whole(MakePcmFormat(1, 11025, 16), MakePcmFormat(2, 44100, 16));
  TPcmResampler split(MakePcmFormat(1, 11025, 16), MakePcmFormat(2, 44100, 16));
  std::vector<int16_t> a = Resample(whole, input);
  // Mono 16-bit frames are 2 bytes, so this splits after 137 frames, an odd count that cuts
  // through the 4-to-1 output pattern.
  std::vector<int16_t> b = Resample(split, input.substr(0, 2 * 137));
  std::vector<int16_t> c = Resample(split, input.substr(2 * 137));
  b.insert(b.end(), c.begin(), c.end());
  EXPECT_EQ(a, b);
  // Each of the 300 input frames gives 4 output frames of 2 samples.
  EXPECT_EQ(a.size(), 300u * 4 * 2);
}

TEST(PcmResamplerTest, OutputFramesFollowTheRateRatio) {
  // One second of mono 16-bit silence, 2 bytes for each of 44100 frames.
  std::string input(2 * 44100, '\0');
  TPcmResampler r(MakePcmFormat(1, 44100, 16), MakePcmFormat(2, 48000, 16));
  size_t predicted = r.OutputSize(44100);
  std::vector<int16_t> out = Resample(r, input);
  // out.size() * 2 converts samples back to bytes, so the actual output must equal the OutputSize
  // prediction exactly. It must also be within one frame of 48000 frames, one second at the new
  // rate.
  EXPECT_EQ(out.size() * 2, predicted);
  EXPECT_NEAR(static_cast<double>(out.size()) / 2, 48000.0, 1.0);
}

// One row of the format table: a single input frame in Input's encoding, and the bytes expected
// for the output frame it produces.
struct TSampleCase {
  const char* Name;
  TWaveFormat Input;
  std::string Frame;  // one input frame, given twice so it reaches the output
  TWaveFormat Output;
  std::string Expected;  // the output frame at t = 1
};

class PcmResamplerFormatTest : public testing::TestWithParam<TSampleCase> {};

// All formats in the table run at 44100 Hz, so two input frames yield exactly two output frames.
// Because of the one-frame delay the first output frame is the zero state, and only the second
// one, at offset BlockAlign, carries the converted sample.
TEST_P(PcmResamplerFormatTest, ReadsAndWritesSamples) {
  const TSampleCase& c = GetParam();
  TPcmResampler r(c.Input, c.Output);
  TLocalBuffer out(c.Output);
  std::string input = c.Frame + c.Frame;
  r.Convert(reinterpret_cast<const uint8_t*>(input.data()), input.size(), out);
  ASSERT_EQ(out.Filled(), 2u * c.Output.BlockAlign);
  std::string second(reinterpret_cast<const char*>(out.Data()) + c.Output.BlockAlign,
                     c.Output.BlockAlign);
  EXPECT_EQ(second, c.Expected);
}

// A 32-bit format with its tag switched to IEEE float, so the same block sizes are read as float
// samples.
TWaveFormat FloatFormat(uint16_t channels) {
  TWaveFormat f = MakePcmFormat(channels, 44100, 32);
  f.FormatTag = kWaveFormatIeeeFloat;
  return f;
}

// Copies the float's bytes in the machine's own byte order.
std::string FloatBytes(float v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// These share 44100 Hz with every input in the table, so only the sample encoding and channel
// mapping change.
const TWaveFormat kStereo16 = MakePcmFormat(2, 44100, 16);
const TWaveFormat kMono16 = MakePcmFormat(1, 44100, 16);
const TWaveFormat kStereo8 = MakePcmFormat(2, 44100, 8);
const TWaveFormat kMono8 = MakePcmFormat(1, 44100, 8);

// The name generator uses Name, so each Name must be unique and a valid test identifier.
INSTANTIATE_TEST_SUITE_P(
    Formats, PcmResamplerFormatTest,
    testing::Values(
        // (192 - 128) * 256
        TSampleCase{"Unsigned8", MakePcmFormat(1, 44100, 8), "\xC0", kStereo16,
                    Samples16({16384, 16384})},
        // the upper two bytes of each 24-bit sample
        TSampleCase{"Int24", MakePcmFormat(2, 44100, 24),
                    std::string("\x11\x34\x12\xFF\xFF\xFF", 6), kStereo16, Samples16({0x1234, -1})},
        // round(0.5 * 32767) = 16384; -1.5 * 32767 clips
        TSampleCase{"Float32", FloatFormat(2), FloatBytes(0.5f) + FloatBytes(-1.5f), kStereo16,
                    Samples16({16384, -32768})},
        TSampleCase{"Int32", MakePcmFormat(1, 44100, 32), std::string("\x00\x00\x00\x40", 4),
                    kStereo16, Samples16({16384, 16384})},
        // left = 1 + 2 + 4 + 6 = 40000 clips; right = 2 + 3 + 5 + 6 = 20000
        TSampleCase{"SixChannels", MakePcmFormat(6, 44100, 16),
                    Samples16({10000, 10000, 0, 10000, 0, 10000}), kStereo16,
                    Samples16({32767, 20000})},
        // (3 + -6) / 2 toward zero
        TSampleCase{"ToMono16", kStereo16, Samples16({3, -6}), kMono16, Samples16({-1})},
        // -300 / 256 toward zero is -1, + 128; 700 / 256 = 2, + 128
        TSampleCase{"ToStereo8", kStereo16, Samples16({-300, 700}), kStereo8, "\x7F\x82"},
        // (-300 + -700) / 2 = -500; / 256 = -1; + 128
        TSampleCase{"ToMono8", kStereo16, Samples16({-300, -700}), kMono8, "\x7F"}),
    [](const auto& p) { return p.param.Name; });

}  // namespace
}  // namespace viv
