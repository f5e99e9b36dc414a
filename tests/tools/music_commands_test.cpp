// The show tool's music and mix commands on a packed show with a tone in it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/stream.h"
#include "constant_wave.h"
#include "support/loopback_listener.h"
#include "tool_runner.h"

namespace viv {
namespace {

using json = nlohmann::ordered_json;

// Two slides of 2000 ms; music of one item with a 1000 ms fade-in; a comment
// on slide 2 at half volume after a 500 ms pause.
const char* kProject = R"([Main]
VivVersion=5.6
object Music:Music
  object Item:TMusicItem
    FileName=sound\tone.wav
    Duration=3000
    FadeIn=1000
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

class MusicCommandsTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    Write("src/Project.viv", kProject);
    Write("src/sound/tone.wav", test::ConstantWave(10000, 4000));
    test::TRun packed = Run({"pack", P("src"), P("show.vxshow")});
    ASSERT_EQ(packed.Status, 0) << packed.Err;
  }

  // The left samples of a WAV file the tool wrote, after checking its header.
  std::vector<int16_t> Left(const std::string& name) {
    const std::string bytes = ReadFileBytes(P(name));
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    uint32_t rate, dataSize;
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(dataSize, bytes.size() - 44);
    std::vector<int16_t> left((bytes.size() - 44) / 4);
    for (size_t f = 0; f < left.size(); ++f) std::memcpy(&left[f], bytes.data() + 44 + 4 * f, 2);
    return left;
  }
};

TEST_F(MusicCommandsTest, MusicPrintsTheDescriptions) {
  test::TRun run = Run({"music", P("show.vxshow")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json expected = json::parse(R"({
    "enabled": true, "sync_mode": false, "repeat_music": false, "cut_comments": true,
    "main": {"duration": 3000, "items": [{"file": "sound\\tone.wav", "timeline": 0, "begin": 0,
             "duration": 3000, "envelopes": [[[0, 0], [1000, 1000]]]}], "main_volume": []},
    "slides": [
      {"index": 0, "number": 1, "comment": null, "comment_duration": 0},
      {"index": 1, "number": 0, "comment": {"duration": 1500, "items": [{"file": "sound\\tone.wav",
        "timeline": 500, "begin": 0, "duration": 1000, "envelopes": [[[0, 500], [1000, 500]]]}],
        "main_volume": []}, "comment_duration": 1500}
    ]})");
  EXPECT_EQ(json::parse(run.Out), expected);
}

TEST_F(MusicCommandsTest, MixRendersTheMusicWithItsFade) {
  test::TRun run = Run({"mix", P("show.vxshow"), P("music.wav")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto left = Left("music.wav");
  ASSERT_EQ(left.size(), 132300u);  // 3000 ms
  // The fade-in reaches 0.5 at 500 ms and full volume at 1000 ms.
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[22050], 5000);
  EXPECT_EQ(left[66150], 10000);
  EXPECT_EQ(left[132299], 23);  // the last frame of the 10 ms fade at the end
}

TEST_F(MusicCommandsTest, MixRendersARangeOfASlideComment) {
  test::TRun run = Run(
      {"mix", P("show.vxshow"), P("comment.wav"), "--slide", "2", "--from", "250", "--to", "1000"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto left = Left("comment.wav");
  ASSERT_EQ(left.size(), 33075u);  // 750 ms
  EXPECT_EQ(left[0], 0);           // the pause
  EXPECT_EQ(left[11025 + 2000], 5000);
}

TEST_F(MusicCommandsTest, MixReadsADescriptionFileWithItsSoundsBesideIt) {
  Write("desc/tone.wav", test::ConstantWave(-6000, 1000));
  Write("desc/mix.txt",
        "9213AB40-17BB-458F-9C4C-1806F44BEB65[Main]\r\nDuration=500\r\n[0]\r\nFileName=tone.wav\r\n"
        "Duration=500\r\n");
  test::TRun run = Run({"mix", P("desc/mix.txt"), P("desc.wav")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto left = Left("desc.wav");
  ASSERT_EQ(left.size(), 22050u);
  EXPECT_EQ(left[10000], -6000);
}

// Music that is an HLS playlist naming a file on disk and one naming an
// address: neither is opened (both play as silence), nothing waits, and the
// show's own sound after them plays.
TEST_F(MusicCommandsTest, MixOpensNothingAPlaylistNames) {
  test::TLoopbackListener listener;
  ASSERT_TRUE(listener.Listening());
  const std::string outside = fFolder.Write("outside/loud.wav", test::ConstantWave(20000, 2000));
  auto playlist = [](const std::string& entry) {
    return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + entry + "\n#EXT-X-ENDLIST\n";
  };
  Write("hls/music/a.m3u8", playlist(outside));
  Write("hls/music/b.m3u8", playlist(listener.Url("/loud.wav")));
  Write("hls/sound/tone.wav", test::ConstantWave(10000, 2000));
  Write("hls/Project.viv", R"([Main]
VivVersion=5.6
object Music:Music
  object A:TMusicItem
    FileName=music\a.m3u8
    Duration=1000
  end
  object B:TMusicItem
    FileName=music\b.m3u8
    Duration=1000
  end
  object C:TMusicItem
    FileName=sound\tone.wav
    Duration=1000
  end
end
[Times]
opt_slidescount=1
)");
  test::TRun packed = Run({"pack", P("hls"), P("hls.vxshow")});
  ASSERT_EQ(packed.Status, 0) << packed.Err;
  test::TRun run = Run({"mix", P("hls.vxshow"), P("hls.wav")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto left = Left("hls.wav");
  ASSERT_EQ(left.size(), 132300u);  // three items of 1000 ms
  EXPECT_EQ(left[22050], 0);
  EXPECT_EQ(left[66150], 0);
  EXPECT_EQ(left[110250], 10000);
  EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(MusicCommandsTest, MixFailures) {
  Write("bad.txt", "9213AB40-17BB-458F-9C4C-1806F44BEB65[Main]\r\nDuration=0\r\n");
  const struct {
    std::vector<std::string> Args;
    int Status;
  } cases[] = {
      {{"mix", P("show.vxshow"), P("x.wav"), "--slide", "1"}, 1},  // slide 1 has no comment
      {{"mix", P("show.vxshow"), P("x.wav"), "--slide", "3"}, 2},
      {{"mix", P("bad.txt"), P("x.wav")}, 2},
      {{"mix", P("missing.vxshow"), P("x.wav")}, 2},
  };
  for (const auto& c : cases) {
    test::TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args[1] << " " << run.Err;
    EXPECT_FALSE(run.Err.empty());
  }
}

}  // namespace
}  // namespace viv
