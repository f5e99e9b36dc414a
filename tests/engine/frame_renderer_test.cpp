// Frames of a small packed show drawn off screen and read back pixel by
// pixel: the lead-in, a slide, the middle of a dissolve, the bars outside the
// slide area in the hider colour, and the covering slide area.
#include "engine/composition/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "container/package_writer.h"
#include "engine_test_support.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "show/viv_source.h"
#include "support/bmp_bytes.h"
#include "support/scratch_folder.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

// 0xAARRGGBB channels at most `tolerance` apart.
bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 24; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

// A 320 x 180 show of two slides of 1000 ms. Slide 1: yellow with a red box
// over its left half, coming in with a cut. Slide 2: a blue box over
// everything, coming in with a 400 ms dissolve. Bars in grey 64.
const char kProject[] =
    "[Main]\nopt_scr_width=320\nopt_scr_height=180\nopt_scr_hidercolor=4210752\n"
    "object TheEffect:AnEffect\ntime=400\n"
    "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n"
    "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
    "[Slide1]\nbstyle=1\nbcolor=65535\n"
    "object TheEffect:AnEffect\nref=quick\nend\n"
    "object Container:Root\nobject Left:Box\nGUID=l\nSize=160,180\nColor1=255,0,0\n"
    "object k:KeyPoint\nTime=0\nPosition=-50,0\nend\nend\nend\n"
    "[Slide2]\nbstyle=1\nbcolor=0\n"
    "object TheEffect:AnEffect\nref=dissolve\ntime=400\nend\n"
    "object Container:Root\nobject All:Box\nGUID=a\nSize=320,180\nColor1=0,0,255\nend\nend\n";

constexpr uint32_t kRed = 0xFFFF0000, kYellow = 0xFFFFFF00, kBlue = 0xFF0000FF, kBar = 0xFF404040;

class FrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    InitObjectModel();
    Load(kProject);
  }
  void Load(const std::string& project, std::vector<TPackSource> extra = {}) {
    std::string path = fFolder / "small.vxshow";
    extra.push_back({"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated});
    WritePackage(path, extra, {});
    auto loaded = LoadShowFile(path, true);
    ASSERT_TRUE(loaded);
    fSource = ShowSource(*loaded->Show);
    ASSERT_TRUE(fSource);
  }
  test::TScratchFolder fFolder;
  TRef<TVivSource> fSource;
};

struct TProbe {
  int32_t X, Y;
  uint32_t Colour;
};

TEST_F(FrameRendererTest, FramesShowWhatTheRulesGive) {
  // A 320 x 240 window: the 320 x 180 slide area from row 30 to 210.
  TFrameRenderer renderer(fSource, 320, 240);
  struct TCase {
    double Time;
    std::vector<int64_t> Slides;
    bool Transition;
    std::vector<TProbe> Probes;
  };
  const uint32_t kHalf = 0xFF800080;  // red and blue half and half
  const TCase kCases[] = {
      // Slide 1 comes with a cut: at 0 it is there, the lead-in is not even built.
      {0, {0}, false, {{80, 120, kRed}, {240, 120, kYellow}, {160, 10, kBar}}},
      {500, {0}, false, {{80, 120, kRed}, {240, 120, kYellow}, {160, 229, kBar}}},
      // 1200 is half way through the 400 ms dissolve that began at 1000.
      {1200, {0, 1}, true, {{80, 120, kHalf}, {240, 120, 0xFF808080}, {160, 10, kBar}}},
      {1500, {1}, false, {{80, 120, kBlue}, {240, 31, kBlue}, {240, 29, kBar}, {240, 210, kBar}}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Time);
    TFrameReport report;
    TRef<TBitmap> frame = renderer.Render(c.Time, &report);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->Width(), 320);
    ASSERT_EQ(frame->Height(), 240);
    EXPECT_EQ(report.Slides, c.Slides);
    EXPECT_EQ(report.Transition, c.Transition);
    if (c.Transition) {
      EXPECT_EQ(report.TransitionClass, "TAlphaFilter");
      EXPECT_DOUBLE_EQ(report.Progress, 0.5);
    }
    for (const TProbe& p : c.Probes) {
      SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y));
      EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour)) << std::hex << frame->Pixel(p.X, p.Y);
    }
  }
}

TEST_F(FrameRendererTest, ACoveringSlideAreaFillsTheWindow) {
  // 240 x 16/9 = 427 wide: the slide is 427 x 240 around the centre (160, 120),
  // its left half from x = -53.5 to 160, and no bars.
  TFrameRenderer renderer(fSource, 320, 240, true);
  TRef<TBitmap> frame = renderer.Render(500);
  ASSERT_TRUE(frame);
  const TProbe kProbes[] = {{0, 0, kRed},        {158, 120, kRed}, {162, 120, kYellow},
                            {319, 239, kYellow}, {100, 2, kRed},   {100, 237, kRed}};
  for (const TProbe& p : kProbes) {
    SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y));
    EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour)) << std::hex << frame->Pixel(p.X, p.Y);
  }
}

TEST_F(FrameRendererTest, ACustomEffectDrawsItsOwnSlide) {
  Load(test::CustomEffectShow());
  TFrameRenderer renderer(fSource, 320, 180);
  constexpr uint32_t kGreen = 0xFF00FF00;
  struct TCase {
    double Time;
    std::vector<TProbe> Probes;
  };
  // At progress p the new slide's left edge lies at 320 × (p − 1): frame
  // column x shows the new slide's column x + 320 × (1 − p) left of that
  // edge's end, the old slide right of it.
  const TCase kCases[] = {
      {1100, {{40, 90, kBlue}, {120, 90, kRed}, {240, 90, kYellow}}},    // edge at 80
      {1200, {{80, 90, kBlue}, {150, 90, kBlue}, {240, 90, kYellow}}},   // edge at 160
      {1300, {{40, 90, kGreen}, {200, 90, kBlue}, {280, 90, kYellow}}},  // edge at 240
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Time);
    TFrameReport report;
    TRef<TBitmap> frame = renderer.Render(c.Time, &report);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(report.Transition);
    EXPECT_EQ(report.TransitionClass, "TRealSlideFilter");
    EXPECT_DOUBLE_EQ(report.Progress, (c.Time - 1000) / 400);
    for (const TProbe& p : c.Probes) {
      SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y));
      EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour)) << std::hex << frame->Pixel(p.X, p.Y);
    }
  }
}

// A project on disk names its pictures relative to its own folder: one in a
// folder below it ("pictures\\Photo.BMP", written in other letter case on
// disk), one beside it ("..\\shared\\side.bmp"). Opened for preview the way
// the player and the show tool open a project, from wherever it is asked.
TEST(ProjectPreview, PicturesNamedRelativeToTheProjectAreFound) {
  InstallImageLibrary();
  InitObjectModel();
  const std::filesystem::path project =
      std::filesystem::path(VIV_TEST_FIXTURES) / "preview" / "Project.viv";
  const std::string paths[] = {project.string(), std::filesystem::relative(project).string()};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto loaded = LoadShowFile(path, false);
    ASSERT_TRUE(loaded);
    TRef<TVivSource> source = ShowSource(*loaded->Show);
    ASSERT_TRUE(source);
    TFrameRenderer renderer(source, 320, 180);
    TRef<TBitmap> frame = renderer.Render(500);
    ASSERT_TRUE(frame);
    const TProbe kProbes[] = {
        {40, 90, 0xFF00FF00}, {120, 40, 0xFF00FF00}, {200, 90, 0xFFFF00FF}, {280, 140, 0xFFFF00FF}};
    for (const TProbe& p : kProbes) {
      SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y));
      EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour)) << std::hex << frame->Pixel(p.X, p.Y);
    }
  }
}

// Two photo slides, each its picture over the whole slide (a.bmp red and
// green halves, b.bmp blue), at 110 % or filling it exactly, the second
// coming in with a 400 ms dissolve at 1000. A slide that is its opaque
// picture alone goes through the dissolve from the picture's own tiles; one
// with more on it (a box, fitted into a 9-pixel strip down the middle) is
// drawn into a render target first. Either way the frame half way mixes
// the two by 128 / 255.
TEST_F(FrameRendererTest, APhotoSlideDissolvesInWithoutARenderTarget) {
  struct TCase {
    const char* Extra;  // objects after the second slide's picture
    int Scale;          // percent
    size_t Targets;     // render targets the frame took
  };
  const TCase kCases[] = {
      {"", 110, 0},
      {"", 100, 0},
      {"object Cap:Box\nGUID=c\nSize=1,20\nColor1=255,255,255\nend\n", 110, 1},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Extra) + " at " + std::to_string(c.Scale) + " %");
    auto slide = [&c](const char* picture, const char* effect, const std::string& extra) {
      std::string scale = std::to_string(c.Scale);
      return std::string("object TheEffect:AnEffect\nref=") + effect +
             "\ntime=400\nend\nobject Container:Root\nobject P:Image\nGUID=" + picture +
             "\nImageName=" + picture +
             "\nFitMode=Cover\n"
             "object k:KeyPoint\nTime=0\nScaleX=" +
             scale + "\nScaleY=" + scale + "\nend\nend\n" + extra + "end\n";
    };
    std::string project =
        "[Main]\nopt_scr_width=320\nopt_scr_height=180\n"
        "object TheEffect:AnEffect\ntime=400\n"
        "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n"
        "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
        "[Slide1]\n" +
        slide("a.bmp", "quick", "") + "[Slide2]\n" + slide("b.bmp", "dissolve", c.Extra);
    Load(project, {{"a.bmp", "", test::HalvesBmp(0xFF0000, 0x00FF00), TPackMethod::Stored},
                   {"b.bmp", "", test::HalvesBmp(0x0000FF, 0x0000FF), TPackMethod::Stored}});
    TFrameRenderer renderer(fSource, 320, 180);
    TFrameReport report;
    TRef<TBitmap> frame = renderer.Render(1200, &report);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(report.Transition);
    EXPECT_EQ(report.TransitionClass, "TAlphaFilter");
    // Red or green × 127 / 255 and blue × 128 / 255.
    const TProbe kProbes[] = {{40, 90, 0xFF7F0080},  {40, 170, 0xFF7F0080}, {280, 90, 0xFF007F80},
                              {300, 10, 0xFF007F80}, {0, 0, 0xFF7F0080},    {319, 179, 0xFF007F80}};
    for (const TProbe& p : kProbes) {
      SCOPED_TRACE(std::to_string(p.X) + ", " + std::to_string(p.Y));
      EXPECT_TRUE(Near(frame->Pixel(p.X, p.Y), p.Colour, 1)) << std::hex << frame->Pixel(p.X, p.Y);
    }
    EXPECT_EQ(renderer.Drawer().FullPool().FreeCount(), c.Targets);
  }
}

// A 400 x 200 magenta picture.
std::string LogoBmp() {
  test::TBmpLayout layout;
  layout.Width = 400;
  layout.Height = 200;
  layout.Bits = 24;
  for (int i = 0; i < 400 * 200; ++i) layout.Pixels += std::string("\xFF\x00\xFF", 3);
  return test::BuildBmp(layout);
}

TEST_F(FrameRendererTest, TheOverlayDrawsTheLogoAndFadesADialogInOverTheSlide) {
  // The logo at the left top of the slide area, 10 % of its 180 rows high:
  // 36 x 18 from (0, 30). The help dialog: a white box in the middle.
  std::string project = kProject;
  project.insert(project.find("[Times]"),
                 "opt_logo=1\nopt_logo_fn=logo.bmp\nopt_logo_pos=5\nopt_logo_size=10\n");
  project +=
      "[dialog_1_]\nhelp=1\nobject Container:Root\nobject W:Box\nGUID=w\n"
      "Size=100,60\nColor1=255,255,255\nend\nend\n";
  Load(project, {{"logo.bmp", "", LogoBmp(), TPackMethod::Stored}});
  TFrameRenderer renderer(fSource, 320, 240);
  TThirdSlide& overlay = renderer.Overlay();
  ASSERT_EQ(overlay.LogoIndex(), 0);
  const TOverlaySprite& logo = overlay.Sprites()[0];
  EXPECT_EQ(logo.Rect, (TPixelRect{0, 30, 36, 48}));
  // Halved while at least twice the target both ways: 200 x 100, 100 x 50, 50 x 25.
  ASSERT_TRUE(logo.Picture);
  EXPECT_EQ(logo.Picture->Width(), 50);
  EXPECT_EQ(logo.Picture->Height(), 25);

  double now = 1000;
  overlay.Clock = [&] { return now; };
  overlay.OpenDialog(renderer.Loader().Producer().CreateDialog("help"));
  ASSERT_EQ(overlay.DialogCount(), 1u);
  struct TCase {
    double Now;
    uint32_t Dialog;  // at (180, 120), over the yellow half of slide 1
  };
  const TCase kCases[] = {
      {1000, kYellow},  // drawn once at opacity 0; the fade starts with the next update
      {1000, kYellow},
      {1100, 0xFFFFFF80},  // half way: white over yellow at 50 %
      {1300, 0xFFFFFFFF},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Now);
    now = c.Now;
    TRef<TBitmap> frame = renderer.Render(500);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(frame->Pixel(180, 120), c.Dialog)) << std::hex << frame->Pixel(180, 120);
    // The dialog brings no background: the slide shows around its box (fitted
    // into the dialog by 3, 300 x 180 from x = 10).
    EXPECT_TRUE(Near(frame->Pixel(5, 60), kRed)) << std::hex << frame->Pixel(5, 60);
    EXPECT_TRUE(Near(frame->Pixel(18, 39), 0xFFFF00FF)) << std::hex << frame->Pixel(18, 39);
    EXPECT_TRUE(Near(frame->Pixel(160, 10), kBar));
  }
}

}  // namespace
}  // namespace viv
