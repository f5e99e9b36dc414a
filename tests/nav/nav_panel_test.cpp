// The panel through the overlay: the bar loaded from the show's files, placed
// by the nine positions in the window or the picture area, sized by the view
// scale or the screen height, clicks turned into user commands, hover shown,
// and broken descriptions giving no bar. The show's files are on disk here,
// named by their full paths. Also mouse input from one thread
// while another draws.
#include "nav/nav_panel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../engine/engine_test_support.h"
#include "../model/model_test_support.h"
#include "container/picture_services.h"
#include "engine/composition/third_slide.h"
#include "image/bitmap_store.h"
#include "image/image_library.h"
#include "image/loaders/png_loader.h"
#include "nav_test_support.h"
#include "support/log_capture.h"

namespace viv {
namespace {

const char kPanelKeys[] =
    "opt_fcp=1\nopt_nav_inifile={dir}\\bar\\NavBar.ini\nopt_newnavbuttons_count=5\n"
    "opt_newnavbutton1=forward\nopt_newnavbutton2=backward\nopt_newnavbutton3=print\n"
    "opt_newnavbutton4=pause\nopt_newnavbutton5=exit\n";

class NavPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The show's helper installs its stand-in pictures; bars need real PNG
    // files, so the library's own services go back in (it installs them once).
    static const TPictureServices kLibrary = [] {
      InstallImageLibrary();
      return PictureServices();
    }();
    InstallPictureServices(kLibrary);
    InstallNavPanel();
    for (const auto& [name, bitmap] : test::BarTextures())
      fShow.Write("bar/" + name.substr(4), EncodePng(*bitmap));
    fShow.Write("bar/NavBar.ini", test::BarDescription());
    fShow.Write("bar/wide.ini",
                "[Common]\nColsCount=1\nRowsCount=1\n[CellWithObjects]\nCell=0,0\n"
                "[Cell(0:0)]\nBounds=0,0,30,3\nflnm_Texture=frame.png\n");
    fShow.Write("bar/nocell.ini", test::BarDescription("1"));
  }
  void TearDown() override { InstallOverlayPanelMaker(nullptr); }

  void Open(const std::string& mainKeys, int32_t width = 1024, int32_t height = 768,
            TThirdSlide::TCallbacks callbacks = {}) {
    fShow.Open(test::EvenShow(2, 1000, 500, mainKeys));
    fProducer = MakeRef<TSlideProducer>(TRef<TVivSource>(&fShow.Source()));
    fProducer->SetWindow(width, height, false);
    fOverlay = MakeRef<TThirdSlide>(*fProducer, width, height, std::move(callbacks));
    fOverlay->Clock = [] { return 1000.0; };
    fOverlay->Update(0);
  }
  // The panel's sprite (the shows here have no logo).
  const TOverlaySprite* Panel() const {
    return fOverlay->Sprites().empty() ? nullptr : &fOverlay->Sprites()[0];
  }
  uint32_t PanelPixel(int32_t x, int32_t y) const {
    auto* store = dynamic_cast<TBitmapStore*>(Panel()->Picture.Get());
    return store ? store->GetMipLevel(0, TPixelFormat::Argb32)->Pixel(x, y) : 0xDEAD;
  }
  TThirdSlide::THit Mouse(TMouseEvent event, int32_t x, int32_t y) {
    return fOverlay->HitTest(x, y, 0, 1, event);
  }

  test::TTestShow fShow;
  TRef<TSlideProducer> fProducer;
  TRef<TThirdSlide> fOverlay;
};

TEST_F(NavPanelTest, NinePositionsInTheWindowAndInThePictureArea) {
  // A 1024 x 768 window, so the bar keeps its own 60 x 22 pixels; the 16:9
  // picture area is (0, 96)-(1024, 672). Offset 10: anchors at -90, 0, 90 %.
  // Across: 51 = round(0.1 x 512); 482 = 512 - 30; 913 = round(1.9 x 512) - 60.
  // Down in the window: 38 = round(0.1 x 384); 373 = 384 - 11; 708 = 730 - 22.
  // Down in the area: 125 = 96 + round(28.8); 373 = 96 + 288 - 11; 621 = 96 + 547 - 22.
  struct TCase {
    const char* Position;
    int32_t Left, WindowTop, AreaTop;
  };
  const TCase kCases[] = {
      {"Left-Top", 51, 38, 125},     {"Top", 482, 38, 125},           {"Right-Top", 913, 38, 125},
      {"Right", 913, 373, 373},      {"Right-Bottom", 913, 708, 621}, {"Bottom", 482, 708, 621},
      {"Left-Bottom", 51, 708, 621}, {"Left", 51, 373, 373},          {"Center", 482, 373, 373},
  };
  for (const TCase& c : kCases) {
    for (bool window : {true, false}) {
      SCOPED_TRACE(std::string(c.Position) + (window ? " in the window" : " in the area"));
      Open(std::string(kPanelKeys) + "opt_nav_offset=10\nopt_cp=" + c.Position +
           "\nopt_nav_wndbottom=" + (window ? "1" : "0") + "\n");
      ASSERT_EQ(fOverlay->SlideArea(), (TPixelRect{0, 96, 1024, 672}));
      ASSERT_TRUE(Panel());
      int32_t top = window ? c.WindowTop : c.AreaTop;
      EXPECT_EQ(Panel()->Rect, (TPixelRect{c.Left, top, c.Left + 60, top + 22}));
    }
  }
}

TEST_F(NavPanelTest, LengthFromTheViewScaleOrTheScreenHeight) {
  // 1920 x 1080, "Bottom", offset 1.5, a 600 x 60 bar (31.25 % of 1920, the
  // 30 x 3 bar scaled by 20): left = 960 - 300 = 660, top = 1072 - 60 = 1012.
  Open(
      "opt_fcp=1\nopt_nav_inifile={dir}\\bar\\wide.ini\nopt_nav_usevideoscale=1\n"
      "opt_nav_viewscale=31.25\nopt_cp=Bottom\nopt_nav_offset=1.5\n",
      1920, 1080);
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->Rect, (TPixelRect{660, 1012, 1260, 1072}));
  // Without the view scale: 1152 / 768 = 1.5 times the bar's 60 x 22 pixels,
  // 90 x 33, in the centre (no "opt_cp"): 768 - 45 = 723, 576 - 17 = 559.
  Open(kPanelKeys, 1536, 1152);
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->Rect, (TPixelRect{723, 559, 813, 592}));
}

TEST_F(NavPanelTest, ClicksGiveUserCommandsAndTheHoveredButtonItsHoverTexture) {
  // Left-Top without offset: the bar at (0, 0) of the window.
  bool playing = false;
  TThirdSlide::TCallbacks callbacks;
  callbacks.IsPlaying = [&] { return playing; };
  Open(std::string(kPanelKeys) + "opt_cp=Left-Top\n", 1024, 768, callbacks);
  ASSERT_TRUE(Panel());
  ASSERT_EQ(Panel()->Rect, (TPixelRect{0, 0, 60, 22}));
  EXPECT_EQ(PanelPixel(10, 10), test::kForwardBlue);
  EXPECT_EQ(PanelPixel(30, 5), test::kBackwardYellow);

  TThirdSlide::THit over = Mouse(TMouseEvent::Move, 10, 10);
  EXPECT_TRUE(over.OverPanel);
  EXPECT_TRUE(over.OverButton);
  EXPECT_FALSE(over.Action);
  fOverlay->Update(0);
  EXPECT_EQ(PanelPixel(10, 10), test::kHoverCyan);
  EXPECT_FALSE(Mouse(TMouseEvent::Move, 2, 2).OverButton);  // the frame, between no buttons
  fOverlay->Update(0);
  EXPECT_EQ(PanelPixel(10, 10), test::kForwardBlue);

  // "print" is not offered: forward, backward, pause, exit at x = 6, 18, 30, 42.
  struct TCase {
    int32_t X;
    TActionKind Kind;
  };
  const TCase kCases[] = {{10, TActionKind::NextSlide},
                          {22, TActionKind::PrevSlide},
                          {34, TActionKind::Pause},
                          {46, TActionKind::Exit}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.X);
    Mouse(TMouseEvent::Move, c.X, 10);
    EXPECT_FALSE(Mouse(TMouseEvent::Press, c.X, 10).Action);
    TThirdSlide::THit hit = Mouse(TMouseEvent::Release, c.X, 10);
    ASSERT_TRUE(hit.Action);
    EXPECT_EQ(hit.Action->ActionKind, c.Kind);
    EXPECT_TRUE(hit.Consumed);
  }
  // The pause button shows the play texture while the show plays.
  Mouse(TMouseEvent::Move, 500, 500);
  playing = true;
  fOverlay->Update(0);
  EXPECT_EQ(PanelPixel(34, 10), test::kPlayWhite);
}

TEST_F(NavPanelTest, ButtonsThatCannotActAreDrawnGreyWhenTheBarAsksForIt) {
  // Two slides ending at 1000 and 2000 ms; the bar at (0, 0) at its own
  // pixels: forward at x 6 to 15, backward at 18 to 27. Grey by luma:
  // yellow (255 x 299 + 255 x 587 + 500) / 1000 = 226, blue (255 x 114 +
  // 500) / 1000 = 29.
  constexpr uint32_t kGreyYellow = 0xFFE2E2E2, kGreyBlue = 0xFF1D1D1D;
  struct TCase {
    const char* Name;
    bool Grey;
    const char* Repeat;
    double Time;
    uint32_t Forward, Backward;
  };
  const TCase kCases[] = {
      {"first slide: no previous", true, "stop", 0, test::kForwardBlue, kGreyYellow},
      {"last slide: no next", true, "stop", 1500, kGreyBlue, test::kBackwardYellow},
      {"a repeating show goes on", true, "repeat", 1500, test::kForwardBlue, test::kBackwardYellow},
      {"without GrayDisabled the normal look", false, "stop", 0, test::kForwardBlue,
       test::kBackwardYellow},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    fShow.Write("bar/NavBar.ini", test::BarDescription("1,1", c.Grey ? "GrayDisabled=1\n" : ""));
    Open(std::string(kPanelKeys) + "opt_cp=Left-Top\nopt_repeat=" + c.Repeat + "\n");
    ASSERT_TRUE(Panel());
    fOverlay->Update(c.Time);
    EXPECT_EQ(PanelPixel(10, 10), c.Forward);
    EXPECT_EQ(PanelPixel(22, 10), c.Backward);
  }
  // Back on the first slide the look follows.
  fOverlay->Update(1500);
  fOverlay->Update(0);
  EXPECT_EQ(PanelPixel(22, 10), test::kBackwardYellow);
}

TEST_F(NavPanelTest, AFadedOutBarLeavesItsClicksToTheShow) {
  // Hidden from the start; the clock stands still, so it stays so.
  Open(std::string(kPanelKeys) + "opt_cp=Left-Top\nopt_hidenavbar=1\n");
  ASSERT_TRUE(Panel());
  ASSERT_EQ(fOverlay->PanelOpacity(), 0);
  for (TMouseEvent event : {TMouseEvent::Move, TMouseEvent::Press, TMouseEvent::Release}) {
    TThirdSlide::THit hit = Mouse(event, 10, 10);
    EXPECT_FALSE(hit.Consumed);
    EXPECT_FALSE(hit.OverPanel);
    EXPECT_FALSE(hit.OverButton);
    EXPECT_FALSE(hit.Action);
  }
  // Nor does the pointer resting there bring it back.
  fOverlay->Update(0);
  EXPECT_EQ(fOverlay->PanelOpacity(), 0);
}

TEST_F(NavPanelTest, ADragBegunOnTheBarIsTheBarsUntilItsRelease) {
  Open(std::string(kPanelKeys) + "opt_cp=Left-Top\n");
  ASSERT_TRUE(Panel());
  EXPECT_TRUE(Mouse(TMouseEvent::Press, 10, 10).Consumed);
  for (TMouseEvent event : {TMouseEvent::Move, TMouseEvent::Release}) {
    TThirdSlide::THit hit = Mouse(event, 500, 500);
    EXPECT_TRUE(hit.Consumed);
    EXPECT_TRUE(hit.OverPanel);
    EXPECT_FALSE(hit.Action);  // a press and a release on no one button
  }
  // After the release the show has the pointer again.
  for (TMouseEvent event : {TMouseEvent::Move, TMouseEvent::Press, TMouseEvent::Release})
    EXPECT_FALSE(Mouse(event, 500, 500).Consumed);
  // And a drag begun off the bar stays the show's when it ends on the bar.
  Mouse(TMouseEvent::Press, 500, 500);
  TThirdSlide::THit onBar = Mouse(TMouseEvent::Release, 10, 10);
  EXPECT_FALSE(onBar.Action);
}

TEST_F(NavPanelTest, ABrokenOrMissingDescriptionGivesNoBarAndTheLogSaysWhy) {
  struct TCase {
    const char* File;
    const char* Line;
  };
  const TCase kCases[] = {
      {"none.ini", "none.ini\" cannot be read"},
      {"nocell.ini", "Navigation bar not shown: Incorrect number of parameters in field \"Cell\""},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.File);
    test::TLogCapture log;
    Open(std::string("opt_fcp=1\nopt_nav_inifile={dir}\\bar\\") + c.File + "\n");
    EXPECT_TRUE(log.Contains(c.Line));
    EXPECT_EQ(Panel(), nullptr);
    // The overlay goes on without it.
    EXPECT_FALSE(Mouse(TMouseEvent::Move, 10, 10).OverPanel);
    fOverlay->Update(0);
  }
  // "opt_fcp" 0: no bar at all.
  Open(std::string(kPanelKeys) + "opt_fcp=0\n");
  EXPECT_EQ(Panel(), nullptr);
}

TEST_F(NavPanelTest, MouseInputFromAnotherThreadWhileTheDrawingThreadTakesPictures) {
  fShow.Open(test::EvenShow(2, 1000, 500, kPanelKeys));
  TNavPanelOptions options = ReadNavPanelOptions(fShow.Source().MainSection());
  TOverlayPanelContext context;
  context.Options = &options;
  context.Accessor = TRef<TFileAccessor>(&fShow.Source().Accessor());
  context.Place = {0, 0, 1024, 768};
  context.ScreenHeight = 768;
  auto panel = MakeRef<TNavPanel>(context);
  ASSERT_TRUE(panel->HasBar());
  std::atomic<bool> done{false};
  std::thread mouse([&] {
    for (int i = 0; i < 200; ++i) {
      panel->Mouse(TMouseEvent::Move, i % 2 ? 10 : 2, 10);
      panel->Mouse(TMouseEvent::Press, 10, 10);
      panel->Mouse(TMouseEvent::Release, 10, 10);
    }
    done.store(true);
  });
  int pictures = 0;
  do {
    if (panel->TakePicture(0)) ++pictures;
  } while (!done.load());
  mouse.join();
  EXPECT_EQ(panel->PendingCommand(), TNavCommand::Forward);
  auto command = panel->TakeCommand();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->ActionKind, TActionKind::NextSlide);
  EXPECT_FALSE(panel->TakeCommand());
  EXPECT_GE(pictures, 1);
  // Caught up, each change of state gives one new picture showing it.
  panel->TakePicture(0);
  EXPECT_FALSE(panel->TakePicture(0));
  auto forwardPixel = [&] {
    TRef<TPictureStore> picture = panel->TakePicture(0);
    auto* store = dynamic_cast<TBitmapStore*>(picture.Get());
    return store ? store->GetMipLevel(0, TPixelFormat::Argb32)->Pixel(10, 10) : 0xDEADu;
  };
  panel->Mouse(TMouseEvent::Move, 2, 10);
  EXPECT_EQ(forwardPixel(), test::kForwardBlue);
  panel->Mouse(TMouseEvent::Move, 10, 10);
  EXPECT_EQ(forwardPixel(), test::kHoverCyan);
}

}  // namespace
}  // namespace viv
