// The navigation bar in the player's window, under a virtual X server: drawn
// where the placement rules put it (read back from the screen, not from a
// capture), the hovered button in its hover look with the hand cursor's flag,
// clicks on forward and backward moving between slides, a hiding bar fading
// out while the mouse rests and back on a move, clicks where a faded-out bar
// was reaching the slide, a drag begun on the bar ending without the show's
// mouse command, and a broken description leaving the show to play without a
// bar.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../engine/engine_test_support.h"
#include "../viewer/screen_pixel.h"
#include "container/package_writer.h"
#include "image/image_library.h"
#include "image/loaders/png_loader.h"
#include "model/object_model_init.h"
#include "nav/nav_panel.h"
#include "nav_test_support.h"
#include "support/scratch_folder.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "viewer/input/navigation.h"
#include "viewer/shell/main_form.h"

namespace viv {
namespace {

// A 480 x 360 window. With two buttons the bar is 4 + 28 + 4 = 36 x 22
// pixels; at 30 % of the window's width (144 pixels, 4 times its own) it is
// 144 x 88, at the bottom: left 240 - 72 = 168, top 360 - 88 = 272. Its
// buttons (10 x 10 at 6 and 18 across, 5 down) are 40 x 40 on screen:
// forward's middle at (168 + 24 + 20, 272 + 20 + 20), backward's 48 pixels
// further right.
constexpr int32_t kForwardX = 212, kBackwardX = 260, kButtonY = 312;
constexpr uint32_t kFirstSlide = 0x0A0000;  // slide 1's red 10
const char kWindowKeys[] =
    "opt_scr_full=0\nopt_scr_width=480\nopt_scr_height=360\n"
    "opt_fcp=1\nopt_nav_inifile=bar\\NavBar.ini\nopt_nav_showbg=1\nopt_cp=Bottom\n"
    "opt_nav_usevideoscale=1\nopt_nav_viewscale=30\nopt_newnavbuttons_count=2\n"
    "opt_newnavbutton1=forward\nopt_newnavbutton2=backward\n";

class NavWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    InstallButtonPictures();
    InstallNavPanel();
  }
  void TearDown() override {
    fForm.reset();
    SDL_Quit();
  }

  // slideAction: the action of slide 1's box, which fills the slide.
  void Open(const std::string& mainKeys, const std::string& description = test::BarDescription(),
            const std::string& slideAction = {}) {
    std::string show = test::EvenShow(3, 1000, 0, mainKeys);
    if (!slideAction.empty())
      show.insert(show.find("GUID=b1\n") + 8, "Action=" + slideAction + "\n");
    std::vector<TPackSource> sources = {
        {"Project.viv", "", "\xEF\xBB\xBF" + show, TPackMethod::Deflated},
        {"bar\\NavBar.ini", "", description, TPackMethod::Stored}};
    for (const auto& [name, bitmap] : test::BarTextures())
      sources.push_back({name, "", EncodePng(*bitmap), TPackMethod::Stored});
    std::string path = fFolder / "nav.vxshow";
    WritePackage(path, sources, {});
    fCommandLine = std::make_unique<TPlayerCommandLine>(std::vector<std::string>{"vivviewer"});
    fForm = std::make_unique<TMainForm>(*fCommandLine);
    fForm->SetTestClock([] { return 0.0; });
    ASSERT_TRUE(fForm->OpenShowFile(path, true, false, 0, false));
    ASSERT_TRUE(
        Pump([&] { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }));
    ASSERT_TRUE(Pump([&] { return At(0); }));
  }
  bool Pump(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      fForm->ProcessPending();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Until the screen shows `colour` at (x, y), a few seconds at most.
  bool ShowsSoon(int32_t x, int32_t y, uint32_t colour) {
    return Pump([&] { return test::ScreenPixel(fForm->Window(), x, y) == colour; });
  }
  bool At(double time) { return fForm->Viewer()->Engine()->CurrentTime() == time; }
  double Second() {
    return static_cast<double>(fForm->Source()->Timeline().NextSlidePosition(0, true));
  }
  void Move(int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    fForm->HandleEvent(event);
  }
  // The left button down or up.
  void Button(uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    fForm->HandleEvent(event);
  }
  void Click(int32_t x, int32_t y) {
    Move(x, y);
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) Button(type, x, y);
  }
  // Mouse input is ignored for the first second of a window.
  void WaitOutMouseQuiet() {
    while (fForm->MillisecondsSinceCreation() <= kMouseQuietMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  test::TScratchFolder fFolder;
  std::unique_ptr<TPlayerCommandLine> fCommandLine;
  std::unique_ptr<TMainForm> fForm;
};

TEST_F(NavWindowTest, TheBarSitsWhereTheRulesPutItHoversAndMovesBetweenSlides) {
  Open(kWindowKeys);
  // The bar's corners: its frame's outer cells, stretched 4 times.
  EXPECT_TRUE(ShowsSoon(168, 272, test::FrameColour(0, 0) & 0xFFFFFF));
  EXPECT_TRUE(ShowsSoon(311, 359, test::FrameColour(2, 2) & 0xFFFFFF));
  EXPECT_TRUE(ShowsSoon(167, 300, kFirstSlide));
  EXPECT_TRUE(ShowsSoon(312, 300, kFirstSlide));
  EXPECT_TRUE(ShowsSoon(200, 271, kFirstSlide));
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kForwardBlue & 0xFFFFFF));
  EXPECT_TRUE(ShowsSoon(kBackwardX, kButtonY, test::kBackwardYellow & 0xFFFFFF));

  WaitOutMouseQuiet();
  Move(kForwardX, kButtonY);
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kHoverCyan & 0xFFFFFF));
  EXPECT_TRUE(Pump([&] { return fForm->Viewer()->Engine()->Hover(); }));  // the hand cursor
  Move(200, 100);
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kForwardBlue & 0xFFFFFF));
  EXPECT_TRUE(Pump([&] { return !fForm->Viewer()->Engine()->Hover(); }));

  const double second = Second();
  ASSERT_GT(second, 0);
  Click(kForwardX, kButtonY);
  EXPECT_TRUE(Pump([&] { return At(second); }));
  Click(kBackwardX, kButtonY);
  EXPECT_TRUE(Pump([&] { return At(0); }));
}

TEST_F(NavWindowTest, AHidingBarFadesOutWhileTheMouseRestsAndBackOnAMove) {
  // Hidden after 1 s without a move; 200 ms fades.
  Open(std::string(kWindowKeys) +
       "opt_hidenavbar=1\nopt_nav_hideinterval=1\nopt_nav_fadein=200\nopt_nav_hidefadeout=200\n");
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, kFirstSlide));
  WaitOutMouseQuiet();
  Move(100, 100);  // only remembered
  Move(110, 100);
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kForwardBlue & 0xFFFFFF));
  // At rest the bar goes again, and a move of 6 pixels brings it back.
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, kFirstSlide));
  Move(113, 103);
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kForwardBlue & 0xFFFFFF));
}

TEST_F(NavWindowTest, AClickWhereTheFadedOutBarWasReachesTheSlide) {
  // The bar starts hidden and no move wakes it; slide 1 takes a click to the next.
  Open(std::string(kWindowKeys) + "opt_hidenavbar=1\nopt_nav_hideinterval=1\n",
       test::BarDescription(), "nextslide");
  EXPECT_TRUE(ShowsSoon(kBackwardX, kButtonY, kFirstSlide));
  WaitOutMouseQuiet();
  const double second = Second();
  Click(kBackwardX, kButtonY);  // its move is only remembered
  EXPECT_TRUE(Pump([&] { return At(second); }));
}

TEST_F(NavWindowTest, ADragBegunOnTheBarDoesNotRunTheMouseCommandOnItsRelease) {
  // A left click on the show goes to the first slide.
  Open(std::string(kWindowKeys) + "opt_leftmouse=Go to first\n");
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, test::kForwardBlue & 0xFFFFFF));
  WaitOutMouseQuiet();
  const double second = Second();
  const double third =
      static_cast<double>(fForm->Source()->Timeline().NextSlidePosition(second, true));
  Click(kForwardX, kButtonY);
  ASSERT_TRUE(Pump([&] { return At(second); }));
  // Pressed on backward, let go over the slide: neither the bar's command
  // nor the show's.
  Move(kBackwardX, kButtonY);
  Button(SDL_MOUSEBUTTONDOWN, kBackwardX, kButtonY);
  Move(200, 100);
  Button(SDL_MOUSEBUTTONUP, 200, 100);
  // Had the release gone to the show, forward would lead back to the second slide.
  Click(kForwardX, kButtonY);
  EXPECT_TRUE(Pump([&] { return At(third); }));
}

TEST_F(NavWindowTest, ABrokenDescriptionGivesNoBarAndTheShowPlays) {
  Open(kWindowKeys, test::BarDescription("1"));
  EXPECT_TRUE(ShowsSoon(kForwardX, kButtonY, kFirstSlide));
  EXPECT_TRUE(ShowsSoon(168, 272, kFirstSlide));
  const double second = Second();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RIGHT;
  fForm->HandleEvent(key);
  EXPECT_TRUE(Pump([&] { return At(second); }));
}

}  // namespace
}  // namespace viv
