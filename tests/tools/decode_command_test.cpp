/*
 * Tests the decode command by running it on audio fixtures and checking the WAVE file it writes:
 * PCM tag 1, stereo, 44100 Hz, 16-bit, and a data size that fits the time range. Other cases check
 * that decoding stops at the end of the sound, and that bad times, a corrupt ADPCM block or a
 * non-sound file give status 2 and a message. ReadWave parses the output only by fixed offsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_reader.h"
#include "tool_runner.h"

namespace viv::test {
namespace {

const std::string kFixtures = VIV_SOURCE_DIR "/tests/audio/fixtures/";

class DecodeCommandTest : public TToolTest {};

struct TWave {
  uint16_t Tag, Channels, Bits;
  uint32_t Rate;
  std::string Data;
};

// Fields are read at the fixed offsets of the plain 44-byte header. A file with any chunk before
// "data" fails the check at byte 36 and returns a zeroed TWave after recording a failure.
TWave ReadWave(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  TWave w{};
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) {
    ADD_FAILURE() << "not a plain WAVE file";
    return w;
  }
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  w.Tag = LittleEndian16(p + 20);
  w.Channels = LittleEndian16(p + 22);
  w.Rate = LittleEndian32(p + 24);
  w.Bits = LittleEndian16(p + 34);
  // The RIFF size counts every byte after its first 8. The data size counts every byte after the
  // 44-byte header.
  EXPECT_EQ(LittleEndian32(p + 4), bytes.size() - 8);
  EXPECT_EQ(LittleEndian32(p + 40), bytes.size() - 44);
  w.Data = bytes.substr(44);
  return w;
}

TEST_F(DecodeCommandTest, WritesTheMixingFormatBetweenTheTimesGiven) {
  struct {
    const char* File;
    std::vector<std::string> Options;
    // 44100 frames a second × 4 bytes ÷ 1000 gives 176.4 bytes a ms, so 500 ms is 88200 bytes and
    // 50 ms is 8820.
    size_t Bytes;  // 176.4 bytes per ms
  } cases[] = {
      {"tone-adpcm.wav", {"--from", "250", "--to", "750"}, 88200},
      {"tone.ogg", {"--to", "100"}, 17640},
      {"sweep-xing.mp3", {"--from", "5000", "--to", "5500"}, 88200},
      {"tone.wma", {"--from", "900", "--to", "950"}, 8820},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"decode", kFixtures + c.File, P("out.wav")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << c.File << run.Err;
    TWave w = ReadWave(P("out.wav"));
    EXPECT_EQ(w.Tag, 1);
    EXPECT_EQ(w.Channels, 2);
    EXPECT_EQ(w.Rate, 44100u);
    EXPECT_EQ(w.Bits, 16);
    EXPECT_EQ(w.Data.size(), c.Bytes) << c.File;
    // Data that is all zeros would be silence, not decoded sound.
    EXPECT_NE(w.Data, std::string(w.Data.size(), '\0')) << c.File;
  }
}

TEST_F(DecodeCommandTest, StopsAtTheEndOfTheSound) {
  // 22528 bytes of MS ADPCM in blocks of 1024 for 2 channels: 22 blocks of
  // (1024 - 14) * 2 / 2 + 2 = 1012 samples, 22264 at 22050 Hz, 44528 at 44100.
  TRun run = Run({"decode", kFixtures + "tone-adpcm.wav", P("out.wav"), "--from", "0"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Each 16-bit stereo frame takes 4 bytes.
  EXPECT_EQ(ReadWave(P("out.wav")).Data.size(), 44528u * 4);
}

TEST_F(DecodeCommandTest, RefusesTimesThatAreNoTimes) {
  for (const auto& option : std::vector<std::vector<std::string>>{
           {"--to", "1e308"}, {"--from", "inf"}, {"--to", "nan"}, {"--from", "-1e300"}}) {
    TRun run = Run({"decode", kFixtures + "tone-adpcm.wav", P("out.wav"), option[0], option[1]});
    // Each value is either out of range or not finite. The error must name the option followed by
    // a space.
    EXPECT_EQ(run.Status, 2) << option[0] << " " << option[1];
    EXPECT_NE(run.Err.find(option[0] + " "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("not a time"), std::string::npos) << run.Err;
  }
}

TEST_F(DecodeCommandTest, ReportsADecodingError) {
  // The fixture with predictor 7 (of 0 to 6) for the second channel of its
  // first block: nothing decodes.
  std::string bytes = ReadFileBytes(kFixtures + "tone-adpcm.wav");
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  // data + 8 skips the "data" tag and its 4-byte size, so the next byte is the first block's
  // second header byte.
  bytes[data + 8 + 1] = 7;
  Write("bad-predictor.wav", bytes);
  TRun run = Run({"decode", P("bad-predictor.wav"), P("out.wav")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("decoding failed"), std::string::npos) << run.Err;
}

TEST_F(DecodeCommandTest, RefusesWhatIsNoSound) {
  Write("noise.bin", std::string(3000, '\x33'));
  TRun run = Run({"decode", P("noise.bin"), P("out.wav")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("not a sound file"), std::string::npos);
}

}  // namespace
}  // namespace viv::test
