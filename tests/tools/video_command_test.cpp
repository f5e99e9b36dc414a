// The show tool's video command on a package it packed itself: every video
// object of a slide at a time, with its clip applied and the video-time,
// frame and field rules worked out as the player works them out.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "base/stream.h"
#include "tool_runner.h"

namespace viv {
namespace {

using test::TRun;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Slides of 4000 ms (slide k, 0-based, starts at 4000 k). Slide 2 holds a
// video at double speed, a clip name nobody describes, and a duration longer
// than the file; slide 6 (from 20000) holds the clip that started with slide
// 4 (StartSlideIdx 3, at 12000) 1000 ms in.
const char* kProject = R"([Main]
opt_scr_width=64
opt_scr_height=48
[Times]
opt_slidescount=6
opt_synchpos1=4000
opt_synchpos2=8000
opt_synchpos3=12000
opt_synchpos4=16000
opt_synchpos5=20000
opt_synchpos6=24000
[Tracks]
object C:VideoClip
  ClipGUID=CLIP-1
  FileName=Videos\long.mp4
  StartSlideIdx=3
  StartVIVTime=1000
  Duration=15000
end
[Slide2]
object Container:Root
  object Fast:Video
    GUID=FAST
    FileName=Videos\levels.mp4
    StartVIVTime=2000
    StartVideoTime=500
    FPSMultiplier=2
    Duration=1000
    DeinterlaceType=BobEven
  end
  object Lost:Video
    GUID=LOST
    ClipGUID=NOPE
    FileName=Videos\missing.mp4
  end
  object Long:Video
    GUID=LONG
    FileName=Videos\levels.mp4
    Duration=99999
  end
end
[Slide6]
object Container:Root
  object Part:Video
    GUID=PART
    ClipGUID=clip-1
  end
end
)";

class VideoCommandTest : public test::TToolTest {
 protected:
  std::string Pack() {
    fs::create_directories(P("show/Videos"));
    WriteFileBytes(P("show/Project.viv"), kProject);
    for (const char* name : {"levels.mp4", "long.mp4"})
      fs::copy_file(std::string(VIV_SOURCE_DIR) + "/tests/video/fixtures/" + name,
                    P(std::string("show/Videos/") + name));
    TRun packed = Run({"pack", P("show"), P("show.vxshow")});
    EXPECT_EQ(packed.Status, 0) << packed.Err;
    return P("show.vxshow");
  }
};

TEST_F(VideoCommandTest, VideosOfASlideAtATime) {
  std::string show = Pack();
  // 130 ms after the start: 500 + 2 x 130 = 760, frame round(7.6) = 8,
  // before that frame's middle (800): field 1.
  TRun run = Run({"video", show, "2", "2130"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  json out = json::parse(run.Out);
  EXPECT_EQ(out["slide"], 2);
  EXPECT_EQ(out["time"], 2130);
  ASSERT_EQ(out["videos"].size(), 3u) << out;
  const json& fast = out["videos"][0];
  EXPECT_EQ(fast["name"], "Fast");
  EXPECT_EQ(fast["guid"], "FAST");
  EXPECT_EQ(fast["file"], "Videos\\levels.mp4");
  EXPECT_TRUE(fast["clip"].is_null());
  EXPECT_EQ(fast["source"], "ffmpeg");
  EXPECT_EQ(fast["codec"], "H264");
  EXPECT_EQ(fast["width"], 64);
  EXPECT_EQ(fast["height"], 48);
  EXPECT_DOUBLE_EQ(fast["fps"].get<double>(), 10);
  EXPECT_EQ(fast["frame_count"], 30);
  EXPECT_EQ(fast["interlaced"], false);
  EXPECT_DOUBLE_EQ(fast["video_time"].get<double>(), 760);
  EXPECT_EQ(fast["frame"], 8);
  EXPECT_EQ(fast["field"], 1);
  // An unknown clip is cleared; a file nobody can open has no source.
  const json& lost = out["videos"][1];
  EXPECT_TRUE(lost["clip"].is_null());
  EXPECT_EQ(lost["file"], "Videos\\missing.mp4");
  EXPECT_TRUE(lost["source"].is_null());
  EXPECT_TRUE(lost["frame"].is_null());
  // A duration beyond the file plays the file's 3000 ms: the last frame.
  const json& whole = out["videos"][2];
  EXPECT_DOUBLE_EQ(whole["video_time"].get<double>(), 2130);
  EXPECT_EQ(whole["frame"], 21);

  run = Run({"video", show, "2", "3000"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  out = json::parse(run.Out);
  // Double speed for 1000 ms of file: 500 + 1000, held from 2500 on; its
  // frame 15's middle is where the position stops: field 2.
  EXPECT_DOUBLE_EQ(out["videos"][0]["video_time"].get<double>(), 1500);
  EXPECT_EQ(out["videos"][0]["frame"], 15);
  EXPECT_EQ(out["videos"][0]["field"], 2);
  EXPECT_DOUBLE_EQ(out["videos"][2]["video_time"].get<double>(), 3000);
  EXPECT_EQ(out["videos"][2]["frame"], 29);

  // The clip started at 12000 + 1000; slide 6 starts at 20000: 7000 ms in.
  run = Run({"video", show, "6", "0"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  out = json::parse(run.Out);
  ASSERT_EQ(out["videos"].size(), 1u) << out;
  const json& part = out["videos"][0];
  EXPECT_EQ(part["clip"], "clip-1");  // as the object names it
  EXPECT_EQ(part["file"], "Videos\\long.mp4");
  EXPECT_DOUBLE_EQ(part["video_time"].get<double>(), 7000);
  EXPECT_EQ(part["frame"], 70);
}

TEST_F(VideoCommandTest, Failures) {
  std::string show = Pack();
  EXPECT_EQ(Run({"video", show, "9", "0"}).Status, 2);
  EXPECT_EQ(Run({"video", P("nothing.vxshow"), "1", "0"}).Status, 2);
}

}  // namespace
}  // namespace viv
