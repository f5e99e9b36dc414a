// Display modes: the mode a project asks for, and the size and place of the
// window on the monitors.
#include "viewer/window/window_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viv::test {
namespace {

// Parses the text as a project file and reads the request from its "Main" section. A text that
// fails to load is reported as a test failure, but the request is still built.
TWindowRequest RequestOf(std::string_view text) {
  auto project = MakeRef<TIniFile>();
  EXPECT_TRUE(project->LoadFromText(text));
  return WindowRequestOf(project->FindSection("Main"));
}

// opt_scr_full missing or 1 gives full screen, and any size given is ignored (0 x 0). A value of 0
// or 2 gives a window of 640 x 480 by default. The window gets a border only when
// opt_withoutborder is exactly 0.
TEST(WindowMode, ModeAskedForByTheProject) {
  struct TCase {
    const char* Text;
    WindowMode Mode;
    int32_t Width, Height;
  };
  const TCase cases[] = {
      {"", WindowMode::FullScreen, 0, 0},
      {"[Main]\nopt_scr_width=800\n", WindowMode::FullScreen, 0, 0},
      {"[Main]\nopt_scr_full=1\nopt_scr_width=800\n", WindowMode::FullScreen, 0, 0},
      {"[Main]\nopt_scr_full=0\n", WindowMode::Borderless, 640, 480},
      {"[Main]\nopt_scr_full=2\nopt_withoutborder=1\n", WindowMode::Borderless, 640, 480},
      {"[Main]\nopt_scr_full=0\nopt_withoutborder=0\nopt_scr_width=800\nopt_scr_height=600\n",
       WindowMode::Bordered, 800, 600},
      // Booleans of the project are "1" and "0"; anything else keeps the default.
      {"[Main]\nopt_scr_full=0\nopt_withoutborder=false\nopt_scr_width=3000\n"
       "opt_scr_height=2000\n",
       WindowMode::Borderless, 3000, 2000},
      // Sides that are no size keep their defaults.
      {"[Main]\nopt_scr_full=0\nopt_scr_width=-5\nopt_scr_height=0\n", WindowMode::Borderless, 640,
       480},
      {"[Main]\nopt_scr_full=0\nopt_scr_width=wide\n", WindowMode::Borderless, 640, 480},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TWindowRequest request = RequestOf(c.Text);
    EXPECT_EQ(request.Mode, c.Mode);
    EXPECT_EQ(request.Width, c.Width);
    EXPECT_EQ(request.Height, c.Height);
  }
}

// Rectangles here are left, top, right, bottom, not x, y, width, height.
const TMonitor kMain{{0, 0, 1920, 1080}, true};
const TMonitor kSide{{1920, 0, 3200, 1024}, false};  // 1280 x 1024 to the right
// Frame extras are left, top, right, bottom.
const TFrameExtra kFrame{4, 30, 4, 4};               // 8 wide, 34 high

// Display numbers start at 1, so display 2 is index 1. A display that is absent, 0, negative or
// past the end falls back to the primary. Among several monitors marked primary, the later one
// wins; with none marked, the first. An empty list gives no index at all.
TEST(WindowMode, TheMonitorTheWindowGoesTo) {
  TMonitor left{{-1280, 0, 0, 1024}, false};
  TMonitor leftPrimary{{-1280, 0, 0, 1024}, true};
  TMonitor mainNotPrimary{{0, 0, 1920, 1080}, false};
  struct TCase {
    const char* Name;
    std::vector<TMonitor> Monitors;
    std::optional<int64_t> Display;
    std::optional<int32_t> Index;
  };
  const TCase cases[] = {
      {"primary first", {kMain, kSide}, std::nullopt, 0},
      {"display 2", {kMain, kSide}, 2, 1},
      {"display 1", {kSide, kMain}, 1, 0},
      {"display past the last: primary", {kSide, kMain, left}, 5, 1},
      {"display 0: primary", {kMain, kSide}, 0, 0},
      {"negative display: primary", {kMain, kSide}, -1, 0},
      {"primary later in the list", {mainNotPrimary, kSide, leftPrimary}, std::nullopt, 2},
      {"two marked: the later one", {kMain, kSide, leftPrimary}, std::nullopt, 2},
      {"none marked: the first", {mainNotPrimary, left}, std::nullopt, 0},
      {"no monitors", {}, 1, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TargetMonitor(c.Monitors, c.Display), c.Index);
  }
}

// Switches hold a whole-desktop flag, a display number and a resize flag, in that order. The last
// five fields are the expected result.
struct TPlacementCase {
  const char* Name;
  int32_t W, H;
  WindowMode Mode;
  std::vector<TMonitor> Monitors;
  TPlacementSwitches Switches;
  TFrameExtra Frame;
  // Expected:
  TBorderStyle Border;
  TPixelSize Client;
  TPixelRect Window;
  TPixelRect ClientBounds;
  bool FullScreen;
};

// Each case is worked the same way. Take "resizable border": 640 x 480 plus a frame of 8 x 34
// gives 648 x 514. Centred on 1920 x 1080, that is (1920 - 648) / 2 = 636 and (1080 - 514) / 2 =
// 283. The client then sits 4 in and 30 down, at (640, 313). Take "window on display 2": the 1280
// x 1024 monitor gives 1920 + 320 = 2240 and (1024 - 480) / 2 = 272. Take INT32_MAX on both sides:
// the scale is 1080 / INT32_MAX, so the result is 1080 x 1080 at (1920 - 1080) / 2 = 420. A client
// too small to show is held at 1 x 1.
TEST(WindowMode, SizeAndPlaceOfTheWindow) {
  const TPlacementCase cases[] = {
      {"too large, no border: scaled by 0.54 and centred",
       3000,
       2000,
       WindowMode::Borderless,
       {kMain},
       {},
       kFrame,
       TBorderStyle::None,
       {1620, 1080},
       {150, 0, 1770, 1080},
       {150, 0, 1770, 1080},
       false},
      // s = min((1080 - 34) / 2000, (1920 - 8) / 3000) = 0.523: 1569 x 1046, 1577 x 1080 framed;
      // (1920 - 1577) / 2 = 171.5 goes to 171.
      {"too large with a border: the framed window fits",
       3000,
       2000,
       WindowMode::Bordered,
       {kMain},
       {},
       kFrame,
       TBorderStyle::Fixed,
       {1569, 1046},
       {171, 0, 1748, 1080},
       {175, 30, 1744, 1076},
       false},
      {"resizable border",
       640,
       480,
       WindowMode::Bordered,
       {kMain},
       {false, {}, true},
       kFrame,
       TBorderStyle::Resizable,
       {640, 480},
       {636, 283, 1284, 797},
       {640, 313, 1280, 793},
       false},
      {"fits: centred as it is",
       640,
       480,
       WindowMode::Borderless,
       {kMain},
       {},
       kFrame,
       TBorderStyle::None,
       {640, 480},
       {640, 300, 1280, 780},
       {640, 300, 1280, 780},
       false},
      {"odd space: halves rounded down",
       641,
       481,
       WindowMode::Borderless,
       {kMain},
       {},
       {},
       TBorderStyle::None,
       {641, 481},
       {639, 299, 1280, 780},
       {639, 299, 1280, 780},
       false},
      {"full screen takes the monitor, whatever the size",
       800,
       600,
       WindowMode::FullScreen,
       {kMain, kSide},
       {},
       kFrame,
       TBorderStyle::None,
       {1920, 1080},
       {0, 0, 1920, 1080},
       {0, 0, 1920, 1080},
       true},
      {"full screen on display 2",
       0,
       0,
       WindowMode::FullScreen,
       {kMain, kSide},
       {false, 2, false},
       {},
       TBorderStyle::None,
       {1280, 1024},
       {1920, 0, 3200, 1024},
       {1920, 0, 3200, 1024},
       true},
      {"display past the last: primary",
       640,
       480,
       WindowMode::Borderless,
       {kMain, kSide},
       {false, 3, false},
       {},
       TBorderStyle::None,
       {640, 480},
       {640, 300, 1280, 780},
       {640, 300, 1280, 780},
       false},
      {"window on display 2",
       640,
       480,
       WindowMode::Borderless,
       {kMain, kSide},
       {false, 2, false},
       {},
       TBorderStyle::None,
       {640, 480},
       {2240, 272, 2880, 752},
       {2240, 272, 2880, 752},
       false},
      {"the whole desktop",
       0,
       0,
       WindowMode::FullScreen,
       {kMain, kSide},
       {true, 2, false},
       {},
       TBorderStyle::None,
       {3200, 1080},
       {0, 0, 3200, 1080},
       {0, 0, 3200, 1080},
       true},
      // Desktop 3200 x 1080: 4000 x 1000 scales by min(1080/1000, 3200/4000) = 0.8.
      {"across the desktop, scaled",
       4000,
       1000,
       WindowMode::Borderless,
       {kMain, kSide},
       {true, {}, false},
       {},
       TBorderStyle::None,
       {3200, 800},
       {0, 140, 3200, 940},
       {0, 140, 3200, 940},
       false},
      {"monitor left of the origin",
       640,
       480,
       WindowMode::Borderless,
       {{{-1280, 0, 0, 1024}, true}},
       {},
       {},
       TBorderStyle::None,
       {640, 480},
       {-960, 272, -320, 752},
       {-960, 272, -320, 752},
       false},
      // A frame higher than the monitor leaves one pixel; the negative half
      // (20 - 35) / 2 = -7.5 rounds towards zero.
      {"frame larger than the monitor",
       640,
       480,
       WindowMode::Bordered,
       {{{0, 0, 100, 20}, true}},
       {},
       kFrame,
       TBorderStyle::Fixed,
       {1, 1},
       {45, -7, 54, 28},
       {49, 23, 50, 24},
       false},
      {"no size: one pixel",
       0,
       -3,
       WindowMode::Borderless,
       {kMain},
       {},
       {},
       TBorderStyle::None,
       {1, 1},
       {959, 539, 960, 540},
       {959, 539, 960, 540},
       false},
      {"the largest size the project can give",
       INT32_MAX,
       INT32_MAX,
       WindowMode::Borderless,
       {kMain},
       {},
       {},
       TBorderStyle::None,
       {1080, 1080},
       {420, 0, 1500, 1080},
       {420, 0, 1500, 1080},
       false},
      {"no monitors: its own size at the origin",
       640,
       480,
       WindowMode::Borderless,
       {},
       {},
       {},
       TBorderStyle::None,
       {640, 480},
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       false},
  };
  // Every output is checked, so a case fails on any field that differs.
  for (const TPlacementCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowPlacement p = ApplyWindowMode(c.W, c.H, c.Mode, c.Monitors, c.Switches, c.Frame);
    EXPECT_EQ(p.Border, c.Border);
    EXPECT_EQ(p.Client, c.Client);
    EXPECT_EQ(p.WindowBounds, c.Window);
    EXPECT_EQ(p.ClientBounds, c.ClientBounds);
    EXPECT_EQ(p.FullScreen, c.FullScreen);
  }
}

}  // namespace
}  // namespace viv::test
