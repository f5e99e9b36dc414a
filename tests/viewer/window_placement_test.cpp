// The monitors as SDL reports them and a placement applied to a real window
// (run under a virtual X server with one 1600 x 900 screen).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "viewer/window/window_mode.h"

namespace viv {
namespace {

// Each test gets a fresh SDL video start and a hidden 64 x 48 window to apply placements to. Both
// are torn down after every test.
class WindowPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    fWindow = SDL_CreateWindow("placement test", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(fWindow, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (fWindow) SDL_DestroyWindow(fWindow);
    SDL_Quit();
  }
  SDL_Window* fWindow = nullptr;
};

// The monitor's bounds are left, top, right, bottom. Its width and height are therefore the right
// and bottom values.
TEST_F(WindowPlacement, MonitorsOfTheVirtualScreen) {
  std::vector<TMonitor> monitors = SdlMonitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].Bounds, (TPixelRect{0, 0, 1600, 900}));
  EXPECT_TRUE(monitors[0].Primary);
}

// The steps run in order on the same window. First comes a bordered, resizable window that fits,
// using the frame size SDL reports for this window. Next, a borderless window scaled down to fit.
// Then full screen on the desktop, set twice. Last, the first placement again, which must leave
// full screen and restore 800 x 600.
TEST_F(WindowPlacement, BorderSizeAndFullScreenReachTheWindow) {
  std::vector<TMonitor> monitors = SdlMonitors();
  TPlacementSwitches resizable;
  resizable.Resize = true;
  TWindowPlacement bordered =
      ApplyWindowMode(800, 600, WindowMode::Bordered, monitors, resizable, SdlFrameExtra(fWindow));
  ApplyPlacement(fWindow, bordered, false);
  int w = 0, h = 0;
  SDL_GetWindowSize(fWindow, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  uint32_t flags = SDL_GetWindowFlags(fWindow);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);

  // Too large for the screen: scaled by min(900 / 2000, 1600 / 3200) = 0.45, without border.
  ApplyPlacement(fWindow, ApplyWindowMode(3200, 2000, WindowMode::Borderless, monitors, {}, {}),
                 false);
  SDL_GetWindowSize(fWindow, &w, &h);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 900);
  flags = SDL_GetWindowFlags(fWindow);
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);

  // A size of 0 x 0 is enough here because full screen takes the whole monitor whatever the size
  // asked for.
  TWindowPlacement full = ApplyWindowMode(0, 0, WindowMode::FullScreen, monitors, {}, {});
  ApplyPlacement(fWindow, full, false);
  EXPECT_EQ(SDL_GetWindowFlags(fWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            uint32_t{SDL_WINDOW_FULLSCREEN_DESKTOP});
  // Applied again on the same display: still full screen.
  ApplyPlacement(fWindow, full, false);
  EXPECT_EQ(SDL_GetWindowFlags(fWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            uint32_t{SDL_WINDOW_FULLSCREEN_DESKTOP});

  ApplyPlacement(fWindow, bordered, false);
  EXPECT_FALSE(SDL_GetWindowFlags(fWindow) & SDL_WINDOW_FULLSCREEN);
  SDL_GetWindowSize(fWindow, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

}  // namespace
}  // namespace viv
