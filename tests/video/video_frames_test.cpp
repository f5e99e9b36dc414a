// Video objects drawn by the snapshot path: shows of video fixtures rendered
// off screen at chosen show times, their pixels proving which frame, which
// field and which key the player drew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "container/package_writer.h"
#include "engine/composition/frame_renderer.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "model/objects/viv_slide.h"
#include "show/viv_source.h"
#include "support/scratch_folder.h"
#include "video/objects/viv_video.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// The grey levels.mp4 shows for frame n: luma 16 + 7 n through the YUV table.
int FrameGrey(int n) { return static_cast<int>(1.1643835616438356 * 7 * n); }

int Red(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// A 64 x 48 show of slides of 4000 ms each (slide i from 4000 i), no
// transitions; slides are the blocks inside each slide's root.
std::string Show(const std::vector<std::string>& slides, const std::string& tracks = {}) {
  std::string text = "[Main]\nopt_scr_width=64\nopt_scr_height=48\n";
  text += "[Times]\nopt_slidescount=" + std::to_string(slides.size()) + "\n";
  for (size_t i = 1; i <= slides.size(); ++i)
    text += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(4000 * i) + "\n";
  if (!tracks.empty()) text += "[Tracks]\n" + tracks;
  for (size_t i = 0; i < slides.size(); ++i)
    text += "[Slide" + std::to_string(i + 1) + "]\nobject Container:Root\n" + slides[i] + "end\n";
  return text;
}

// A full-slide video object of the given keys.
std::string Video(const std::string& guid, const std::string& keys) {
  return "object V:Video\nGUID=" + guid + "\n" + keys + "end\n";
}

class VideoFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    InitObjectModel();
    InstallVideoObjects();
  }
  void Load(const std::string& project) {
    std::string path = fFolder / "video.vxshow";
    std::vector<TPackSource> entries{
        {"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated}};
    for (const char* name : {"levels.mp4", "key.mp4", "long.mp4", "fields.mp4", "rgb.gif"})
      entries.push_back({std::string("Videos\\") + name,
                         std::string(VIV_TEST_FIXTURES) + "/" + name, std::nullopt,
                         TPackMethod::Stored});
    WritePackage(path, entries, {});
    auto loaded = LoadShowFile(path, true);
    ASSERT_TRUE(loaded);
    fSource = ShowSource(*loaded->Show);
    ASSERT_TRUE(fSource);
    fRenderer = std::make_unique<TFrameRenderer>(fSource, kWidth, kHeight);
  }
  uint32_t PixelAt(double time, int32_t x = kWidth / 2, int32_t y = kHeight / 2) {
    TRef<TBitmap> frame = fRenderer->Render(time);
    EXPECT_TRUE(frame) << time;
    return frame ? frame->Pixel(x, y) : 0;
  }
  test::TScratchFolder fFolder;
  TRef<TVivSource> fSource;
  std::unique_ptr<TFrameRenderer> fRenderer;
};

struct TFrameProbe {
  double Time;  // show time
  int Frame;    // of levels.mp4
};

// Slide 1 plays levels.mp4 from its start at real speed, slide 2 at double
// speed from 500 ms into the file, slide 3 at half speed from slide time
// 1000. Frames come in any order: backwards, across key frames, repeated.
TEST_F(VideoFramesTest, ASnapshotShowsTheFrameOfItsTime) {
  Load(Show({Video("v1", "FileName=Videos\\levels.mp4\n"),
             Video("v2", "FileName=Videos\\levels.mp4\nStartVideoTime=500\nFPSMultiplier=2\n"),
             Video("v3", "FileName=Videos\\levels.mp4\nStartVIVTime=1000\nFPSMultiplier=0.5\n")}));
  const TFrameProbe probes[] = {
      {0, 0},       // slide 1: position = slide time
      {1240, 12},   // 1240 ms: round(12.4)
      {260, 3},     // backwards, before the key frame at 5
      {2960, 29},   // the last frame
      {3900, 29},   // past the file's end: the last frame held
      {1260, 13},   // round(12.6)
      {4010, 5},    // slide 2: 500 + 2 x 10 = 520
      {4400, 13},   // 500 + 2 x 400 = 1300
      {5000, 25},   // 500 + 2 x 1000 = 2500
      {8500, 0},    // slide 3: before its StartVIVTime
      {9000, 0},    // 0 + 0.5 x 0
      {11000, 10},  // 0.5 x 2000 = 1000
      {11900, 15},  // 0.5 x 2900 = 1450: round(14.5)
  };
  for (const TFrameProbe& probe : probes) {
    uint32_t pixel = PixelAt(probe.Time);
    EXPECT_NEAR(Green(pixel), FrameGrey(probe.Frame), 3) << "at " << probe.Time;
    // Grey, within what the 32-node table makes of neutral chroma.
    EXPECT_NEAR(Red(pixel), Green(pixel), 5) << "at " << probe.Time;
    EXPECT_NEAR(Blue(pixel), Green(pixel), 5) << "at " << probe.Time;
  }
}

// One clip on slides 2, 3 and 4 (show time 4000 ... 16000) starting with
// slide 2 (StartSlideIdx 1) 500 ms in, from 200 ms into the file: each
// slide's object shows the clip's frame of the show time.
TEST_F(VideoFramesTest, AClipRunsOnAcrossThreeSlides) {
  const std::string clip = Video("c", "ClipGUID=clip-1\n");
  Load(Show({"", clip, clip, clip},
            "object C:VideoClip\nClipGUID=CLIP-1\nFileName=Videos\\levels.mp4\nStartSlideIdx=1\n"
            "StartVIVTime=500\nStartVideoTime=200\nFPSMultiplier=0.25\nDuration=2800\n"));
  // Position 200 + 0.25 x (show time - 4500), held at 200 + 2800 = 3000.
  const TFrameProbe probes[] = {
      {4200, 2},    // slide 2, before the clip starts
      {5700, 5},    // 200 + 300
      {8000, 11},   // slide 3: 200 + 875 = 1075 -> round(10.75)
      {11300, 19},  // 200 + 1700
      {12100, 21},  // slide 4: 200 + 1900
      {15900, 29},  // 200 + 2850 = 3050, past the file: the last frame
  };
  for (const TFrameProbe& probe : probes)
    EXPECT_NEAR(Green(PixelAt(probe.Time)), FrameGrey(probe.Frame), 3) << "at " << probe.Time;
}

// The key colour (green) lets the blue box under it through; red stays.
TEST_F(VideoFramesTest, TheChromaKeyShowsWhatLiesUnderTheKeyColour) {
  Load(Show({"object B:Box\nGUID=b\nSize=64,48\nColor1=0,0,255\nend\n" +
             Video("k",
                   "FileName=Videos\\key.mp4\nChromaEnable=1\nChromakey=0,255,0\n"
                   "ChromaDelta=8\n")}));
  TRef<TBitmap> frame = fRenderer->Render(300);
  ASSERT_TRUE(frame);
  uint32_t left = frame->Pixel(8, 24), right = frame->Pixel(56, 24);
  EXPECT_LE(Red(left), 3);
  EXPECT_LE(Green(left), 3);
  EXPECT_GE(Blue(left), 252);
  EXPECT_GE(Red(right), 250);
  EXPECT_LE(Green(right), 3);
  EXPECT_LE(Blue(right), 3);
  // Without the key the green half is drawn.
  Load(Show({"object B:Box\nGUID=b\nSize=64,48\nColor1=0,0,255\nend\n" +
             Video("k", "FileName=Videos\\key.mp4\n")}));
  uint32_t unkeyed = PixelAt(300, 8, 24);
  EXPECT_GE(Green(unkeyed), 250);
  EXPECT_LE(Blue(unkeyed), 6);
}

struct TFieldProbe {
  const char* Type;
  double Time;
  int Grey;  // even lines white (255), odd lines black (0)
};

// fields.mp4 at 10 fps: frame 3 covers 250 ... 350 ms, its middle at 300.
// Field 1 keeps the even (white) lines, field 2 the odd (black) ones, and
// each fills the whole picture; the whole frame keeps both.
TEST_F(VideoFramesTest, TheFieldFollowsTheDeinterlaceType) {
  const TFieldProbe probes[] = {
      {"BobEven", 280, 255},
      {"BobEven", 320, 0},
      {"BobOdd", 280, 0},
      {"BobOdd", 320, 255},
  };
  for (const TFieldProbe& probe : probes) {
    Load(Show({Video(
        "f", std::string("FileName=Videos\\fields.mp4\nDeinterlaceType=") + probe.Type + "\n")}));
    TRef<TBitmap> frame = fRenderer->Render(probe.Time);
    ASSERT_TRUE(frame);
    // Two neighbouring rows show the same field.
    EXPECT_NEAR(Green(frame->Pixel(32, 20)), probe.Grey, 6) << probe.Type << " " << probe.Time;
    EXPECT_NEAR(Green(frame->Pixel(32, 21)), probe.Grey, 6) << probe.Type << " " << probe.Time;
  }
  Load(Show({Video("f", "FileName=Videos\\fields.mp4\nDeinterlaceType=Wave\n")}));
  TRef<TBitmap> frame = fRenderer->Render(280);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(Green(frame->Pixel(32, 20)), 255, 6);
  EXPECT_NEAR(Green(frame->Pixel(32, 21)), 0, 6);
}

// A colour filter on a video object reaches its frames, RGBA ones (a GIF)
// as well as planes: Invert shows 255 minus each channel.
TEST_F(VideoFramesTest, ColourFiltersReachTheFrames) {
  const std::string invert = "object k:KeyPoint\nTime=0\nobject Invert:Filter\nend\nend\n";
  Load(Show({Video("g", "FileName=Videos\\rgb.gif\n" + invert),
             Video("v", "FileName=Videos\\levels.mp4\n" + invert)}));
  const struct {
    double Time;
    int Red, Green, Blue;
  } probes[] = {
      {40, 0, 255, 255},   // red
      {120, 255, 0, 255},  // green
      {4000 + 1240, 255 - FrameGrey(12), 255 - FrameGrey(12), 255 - FrameGrey(12)},
  };
  for (const auto& probe : probes) {
    uint32_t pixel = PixelAt(probe.Time);
    EXPECT_NEAR(Red(pixel), probe.Red, 5) << "at " << probe.Time;
    EXPECT_NEAR(Green(pixel), probe.Green, 5) << "at " << probe.Time;
    EXPECT_NEAR(Blue(pixel), probe.Blue, 5) << "at " << probe.Time;
  }
}

// An animated GIF: frames of 100 ms (10 a second), red, green, blue, looping.
TEST_F(VideoFramesTest, AnAnimatedGifPlaysAndLoops) {
  Load(Show({Video("g", "FileName=Videos\\rgb.gif\n")}));
  const struct {
    double Time;
    uint32_t Colour;  // 0xRRGGBB
  } probes[] = {{40, 0xFF0000}, {120, 0x00FF00}, {190, 0x0000FF}, {320, 0xFF0000}, {430, 0x00FF00}};
  for (const auto& probe : probes) {
    uint32_t pixel = PixelAt(probe.Time);
    EXPECT_NEAR(Red(pixel), Red(probe.Colour), 3) << "at " << probe.Time;
    EXPECT_NEAR(Green(pixel), Green(probe.Colour), 3) << "at " << probe.Time;
    EXPECT_NEAR(Blue(pixel), Blue(probe.Colour), 3) << "at " << probe.Time;
  }
}

// Objects showing one file share its holder (one extractor); a holder no
// object uses any more is dropped with its extractor.
TEST_F(VideoFramesTest, ObjectsOfOneFileShareItsHolder) {
  Load(Show({Video("a", "FileName=Videos\\levels.mp4\n") +
                 Video("b", "FileName=videos\\LEVELS.mp4\n") +
                 Video("c", "FileName=Videos\\key.mp4\n"),
             Video("d", "FileName=Videos\\levels.mp4\n")}));
  auto host = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&fSource->Accessor()), kWidth, kHeight,
                                     std::string());
  auto first = MakeRef<TVivSlide>(host, 0);
  first->Load(*fSource);
  ASSERT_EQ(first->ChildCount(), 3u);
  auto* a = dynamic_cast<TVivVideo*>(&first->Child(0));
  auto* b = dynamic_cast<TVivVideo*>(&first->Child(1));
  auto* c = dynamic_cast<TVivVideo*>(&first->Child(2));
  ASSERT_TRUE(a && b && c && a->Holder() && c->Holder());
  EXPECT_TRUE(a->Holder()->HasSource());
  EXPECT_EQ(a->Holder(), b->Holder());
  EXPECT_NE(a->Holder(), c->Holder());
  TRef<TExtractorWrapper> kept(a->Holder());
  auto second = MakeRef<TVivSlide>(host, 1);
  second->Load(*fSource);
  auto* d = dynamic_cast<TVivVideo*>(&second->Child(0));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Holder(), kept.Get());
  // The list, this test and the objects a, b and d hold it.
  EXPECT_EQ(kept->RefCount(), 5);
  TRef<TVideoFileList> files = TVideoFileList::Of(*host);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->HolderCount(), 2u);
  // The objects go: the key file's holder, which nothing else holds, with them.
  first.Reset();
  second.Reset();
  EXPECT_EQ(kept->RefCount(), 2);
  EXPECT_EQ(files->HolderCount(), 1u);
  auto third = MakeRef<TVivSlide>(host, 1);
  third->Load(*fSource);
  auto* e = dynamic_cast<TVivVideo*>(&third->Child(0));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Holder(), kept.Get());
  kept.Reset();
  third.Reset();
  EXPECT_EQ(files->HolderCount(), 0u);
}

}  // namespace
}  // namespace viv
