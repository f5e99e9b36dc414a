// A packed show with the video-style bar of video_bar_fixture.h, drawn by the
// player's frame path (what `vivtool snapshot` draws): the bar where the
// placement rules put it, its slider and digits at the show time; and a
// description outside any folder, which the bar refuses.
#include <gtest/gtest.h>

#include "container/package_writer.h"
#include "engine/composition/frame_renderer.h"
#include "image/image_library.h"
#include "image/loaders/png_loader.h"
#include "model/object_model_init.h"
#include "nav/nav_panel.h"
#include "show/viv_source.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "video_bar_fixture.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

// 0xAARRGGBB channels at most `tolerance` apart.
bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// 1024 x 768, two slides of a minute (red, then blue), the bar at the bottom
// with its background, backward and forward.
std::string Project(const std::string& barFile) {
  std::string text =
      "[Main]\nopt_scr_width=1024\nopt_scr_height=768\nopt_fcp=1\nopt_nav_inifile=" + barFile +
      "\nopt_cp=Bottom\nopt_nav_showbg=1\nopt_newnavbuttons_count=3\n"
      "opt_newnavbutton1=backward\nopt_newnavbutton2=help\nopt_newnavbutton3=forward\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=60000\nopt_synchpos2=120000\n";
  const char* colours[] = {"255,0,0", "0,0,255"};
  for (int i = 1; i <= 2; ++i)
    text += "[Slide" + std::to_string(i) + "]\nobject Container:Root\nobject B:Box\nGUID=b" +
            std::to_string(i) + "\nSize=1024,768\nColor1=" + colours[i - 1] + "\nend\nend\n";
  return text;
}

class VideoBarFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    InitObjectModel();
    InstallNavPanel();
  }
  void TearDown() override { InstallOverlayPanelMaker(nullptr); }

  TRef<TVivSource> Load(const std::string& barFile) {
    std::vector<TPackSource> files = {
        {"Project.viv", "", "\xEF\xBB\xBF" + Project(barFile), TPackMethod::Deflated},
        {"Nav\\NavBar.ini", "", test::kVideoBarDescription, TPackMethod::Stored},
        {"NavBar.ini", "", test::kVideoBarDescription, TPackMethod::Stored}};
    for (const auto& [name, bitmap] : test::VideoBarTextures())
      files.push_back({"Nav\\" + name, "", EncodePng(*bitmap), TPackMethod::Stored});
    std::string path = fFolder / "bar.vxshow";
    WritePackage(path, files, {});
    auto loaded = LoadShowFile(path, true);
    if (!loaded) return nullptr;
    return ShowSource(*loaded->Show);
  }

  test::TScratchFolder fFolder;
};

// The window is 768 high, the bar's reference height: the bar keeps its
// 400 x 40 pixels. "Bottom" without offset: left = 512 - 200 = 312, top =
// 768 - 40 = 728. The show is 120 s long, the slider's centre runs over 100
// pixels from bar column 140: at 30 s it is at 165 (window 477), at 90 s at
// 215 (527). The digits read "00:30" and "01:30": the second glyph (bar
// columns 263-273) is a 0, then a 1, whose left side stays dark.
TEST_F(VideoBarFramesTest, TheBarIsDrawnWhereTheRulesPutItWithTheShowTime) {
  TRef<TVivSource> source = Load("Nav\\NavBar.ini");
  ASSERT_TRUE(source);
  TFrameRenderer renderer(source, 1024, 768);
  struct TProbe {
    int32_t X, Y;
    uint32_t Colour;
  };
  const struct {
    double Time;
    std::vector<TProbe> Probes;
  } cases[] = {
      {30000,
       {{362, 727, kRed},
        {312, 728, test::kBackLeft},
        {711, 767, test::kBackRight},
        {442, 730, test::kBackMiddle},
        {332, 748, test::VideoButtonColour(0, 0)},  // backward
        {362, 748, test::VideoButtonColour(0, 1)},  // play (the show is not playing)
        {392, 748, test::VideoButtonColour(0, 3)},  // forward
        {422, 748, test::VideoButtonColour(0, 4)},  // exit
        {636, 748, test::VideoButtonColour(0, 5)},  // sound
        {472, 738, test::kSliderYellow},
        {481, 757, test::kSliderYellow},
        {471, 740, test::kBackMiddle},
        {527, 746, test::kLineGrey},
        {527, 740, test::kBackMiddle},
        {578, 743, test::kOwnDigit}}},
      {90000,
       {{362, 727, kBlue},
        {527, 740, test::kSliderYellow},
        {477, 740, test::kBackMiddle},
        {477, 746, test::kLineGrey},
        {578, 743, test::kBackMiddle}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Time);
    TRef<TBitmap> frame = renderer.Render(c.Time);
    ASSERT_TRUE(frame);
    for (const TProbe& p : c.Probes) {
      SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
      EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour)) << std::hex << frame->Pixel(p.X, p.Y);
    }
  }
}

// "NavBar.ini" has no folder before it: the bar says so and the show plays
// without a bar.
TEST_F(VideoBarFramesTest, ADescriptionWithoutAFolderGivesNoBar) {
  TRef<TVivSource> source = Load("NavBar.ini");
  ASSERT_TRUE(source);
  test::TLogCapture log;
  TFrameRenderer renderer(source, 1024, 768);
  EXPECT_TRUE(log.Contains(
      "Navigation bar not shown: Asseertion with message: 'Path delimiter nof found!'"));
  EXPECT_TRUE(renderer.Overlay().Sprites().empty());
  TRef<TBitmap> frame = renderer.Render(30000);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(Near(frame->Pixel(362, 748), kRed)) << std::hex << frame->Pixel(362, 748);
}

}  // namespace
}  // namespace viv
