// vivtool play on SDL's disk driver: the clock it prints and the sound that
// reaches the device.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/stream.h"
#include "constant_wave.h"
#include "tool_runner.h"

namespace viv {
namespace {

using json = nlohmann::ordered_json;

// Two slides of 2000 ms, not repeated; music of one tone; on slide 2 a comment of
// the same tone at half volume after a pause of 500 ms.
const char* kProject = R"([Main]
VivVersion=5.6
opt_repeat=stop
object Music:Music
  object Item:TMusicItem
    FileName=sound\tone.wav
    Duration=4000
  end
end
[Times]
opt_slidescount=2
opt_synchpos1=2000
opt_synchpos2=4000
[Slide2]
object Music:Music
  object C:TSoundComment
    FileName=sound\tone.wav
    Duration=1000
    Pause=500
    Volume=50
  end
end
)";

class PlayCommandTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    Write("src/Project.viv", kProject);
    Write("src/sound/tone.wav", test::ConstantWave(10000, 4000));
    test::TRun packed = Run({"pack", P("src"), P("show.vxshow")});
    ASSERT_EQ(packed.Status, 0) << packed.Err;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", P("out.raw").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

// From 1000 ms to the show's end: the clock printed once a second never goes
// back and names the slide under it; the music sounds at its level and, from
// 2500 ms on, with the comment at half its level added.
TEST_F(PlayCommandTest, PlaysToTheShowsEndPrintingTheClock) {
  test::TRun run = Run({"play", P("show.vxshow"), "--from", "1000"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::vector<json> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(json::parse(line));
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front()["clock"], 1000);
  EXPECT_EQ(reports.back()["clock"], 4000);
  for (size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    const int clock = reports[i]["clock"];
    if (i > 0) {
      EXPECT_GE(clock, int(reports[i - 1]["clock"]));
    }
    EXPECT_EQ(reports[i]["slide"], clock < 2000 ? 0 : 1);
  }
  std::string sound = ReadFileBytes(P("out.raw"));
  std::map<int16_t, size_t> counts;
  for (size_t i = 0; i + 4 <= sound.size(); i += 4) {
    int16_t left;
    std::memcpy(&left, sound.data() + i, 2);
    ++counts[left];
  }
  // Music alone for 1.5 s, then for about 1 s with the comment added at half its
  // level: 10000 + 5000.
  EXPECT_GE(counts[10000], 44100u);
  EXPECT_GE(counts[15000], 22050u);
}

// --for ends the playing when that much has played, not at the next report a
// second later: the device (recording in real time) is closed within half a
// second of the 1.2 s played.
TEST_F(PlayCommandTest, PlaysForAsLongAsAsked) {
  test::TRun run = Run({"play", P("show.vxshow"), "--from", "1000", "--for", "1200"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The last report is where the playing stopped: the end, as soon as the
  // clock is within 1 ms of it (checked every 5 ms).
  std::istringstream lines(run.Out);
  std::string last;
  for (std::string line; std::getline(lines, line);) last = line;
  ASSERT_FALSE(last.empty()) << run.Out;
  const int clock = json::parse(last)["clock"];
  EXPECT_GE(clock, 2199) << run.Out;
  EXPECT_LE(clock, 2205) << run.Out;
  std::string sound = ReadFileBytes(P("out.raw"));
  EXPECT_GE(sound.size() / 4, 44100u * 12 / 10);
  EXPECT_LT(sound.size() / 4, 44100u * 17 / 10);
}

TEST_F(PlayCommandTest, AMissingShowFails) {
  test::TRun run = Run({"play", P("none.vxshow")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_FALSE(run.Err.empty());
}

}  // namespace
}  // namespace viv
