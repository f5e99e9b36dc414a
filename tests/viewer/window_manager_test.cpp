// The player's window under a real window manager (openbox, started by the
// test on a virtual X server of 640 x 480): a framed window fits the screen
// with its frame and is centred, start-up mode starts minimized, the print
// dialog is drawn over a full-screen show, and another program's window is
// activated through the window manager.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "container/package_writer.h"
#include "engine/engine_test_support.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "screen_pixel.h"
#include "support/scratch_folder.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "viewer/dialogs/dialog_painting.h"
#include "viewer/dialogs/print_dialog.h"
#include "viewer/message_box.h"
#include "viewer/shell/main_form.h"
#include "viewer/window/x11_desktop.h"
#include "x11_probe.h"

extern char** environ;

namespace viv {
namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    ASSERT_TRUE(fX11.Connected());
    // The previous test's window manager may still hold the X server's
    // window-manager selection for a moment after it ended: take it over.
    std::string program = "openbox", replace = "--replace";
    char* argv[] = {program.data(), replace.data(), nullptr};
    // What the previous one left on the root goes first: the window manager
    // is ready once it has named its check window and, last in its start, the
    // work area (windows mapped earlier may never be managed).
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"})
      fX11.DeleteProperty(fX11.Root(), name);
    ASSERT_EQ(posix_spawnp(&fManager, "openbox", nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(Wait([&] {
      return fX11.Property(fX11.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW").has_value() &&
             fX11.Property(fX11.Root(), "_NET_WORKAREA", "CARDINAL").has_value();
    }));
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    InstallButtonPictures();
  }
  void TearDown() override {
    fForm.reset();
    SDL_Quit();
    if (fManager > 0) {
      kill(fManager, SIGTERM);
      waitpid(fManager, nullptr, 0);
    }
  }

  bool Wait(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fForm) fForm->ProcessPending();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void Open(const std::string& project, std::vector<std::string> tokens = {}) {
    std::string path = fFolder / "show.vxshow";
    WritePackage(path, {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated}}, {});
    tokens.insert(tokens.begin(), "vivviewer");
    fCommandLine = std::make_unique<TPlayerCommandLine>(tokens);
    fForm = std::make_unique<TMainForm>(*fCommandLine);
    fForm->SetTestClock([] { return 0.0; });
    ASSERT_TRUE(fForm->OpenShowFile(path, true, false, 0, false));
    ASSERT_TRUE(
        Wait([&] { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }));
  }

  test::TScratchFolder fFolder;
  test::TX11Probe fX11;
  pid_t fManager = 0;
  std::unique_ptr<TPlayerCommandLine> fCommandLine;
  std::unique_ptr<TMainForm> fForm;
};

// A 640 x 480 show with a border on a 640 x 480 screen: the client area
// shrinks by s = min((480 - top - bottom) / 480, (640 - left - right) / 640),
// and the whole framed window is centred.
TEST_F(WindowManagerTest, AFramedWindowFitsTheScreenAndIsCentred) {
  Open(test::EvenShow(1, 1000, 0,
                      "opt_scr_full=0\nopt_withoutborder=0\nopt_scr_width=640\n"
                      "opt_scr_height=480\n"));
  test::TXWindow client = test::TX11Probe::IdOf(fForm->Window());
  ASSERT_TRUE(client);
  auto extent = [&](long i) {
    return fX11.Property(client, "_NET_FRAME_EXTENTS", "CARDINAL", i).value_or(-1);
  };
  ASSERT_TRUE(Wait([&] { return extent(3) >= 0; }));
  const long left = extent(0), right = extent(1), top = extent(2), bottom = extent(3);
  ASSERT_GT(top, 0);  // a title bar
  const double scale = std::min(double(kScreenHeight - top - bottom) / kScreenHeight,
                                double(kScreenWidth - left - right) / kScreenWidth);
  const int width = static_cast<int>(std::lround(kScreenWidth * scale));
  const int height = static_cast<int>(std::lround(kScreenHeight * scale));
  const int outerLeft = static_cast<int>((kScreenWidth - (width + left + right)) / 2);
  const int outerTop = static_cast<int>((kScreenHeight - (height + top + bottom)) / 2);
  // Where the client area is on the screen, as the X server has it.
  auto placed = [&] { return fX11.Placement(client); };
  const std::vector<int> expected{outerLeft + static_cast<int>(left),
                                  outerTop + static_cast<int>(top), width, height};
  EXPECT_TRUE(Wait([&] { return placed() == expected; }))
      << placed()[0] << "," << placed()[1] << " " << placed()[2] << "x" << placed()[3] << " frame "
      << left << " " << right << " " << top << " " << bottom;
}

TEST_F(WindowManagerTest, StartupModeStartsMinimized) {
  Open(test::EvenShow(1, 1000, 0, "opt_scr_full=0\nopt_scr_width=320\nopt_scr_height=240\n"),
       {"-startup"});
  test::TXWindow client = test::TX11Probe::IdOf(fForm->Window());
  // ICCCM's WM_STATE: 3 is iconic.
  constexpr long kIconic = 3;
  auto state = [&] { return fX11.Property(client, "WM_STATE", "WM_STATE").value_or(0); };
  EXPECT_TRUE(Wait([&] { return state() == kIconic; })) << state();
  EXPECT_TRUE(SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_ALWAYS_ON_TOP);
}

// Sends the window a left click (press and release) at (x, y).
void PushClick(SDL_Window* window, int x, int y) {
  for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event click{};
    click.type = type;
    click.button.windowID = SDL_GetWindowID(window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.clicks = 1;
    click.button.x = x;
    click.button.y = y;
    SDL_PushEvent(&click);
  }
}

void PushKey(SDL_Window* window, SDL_Keycode key) {
  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.windowID = SDL_GetWindowID(window);
  press.key.keysym.sym = key;
  SDL_PushEvent(&press);
}

// The print dialog over a full-screen show of 1920 x 1080 on the 640 x 480
// screen, drawn in the show's own window (which stays the topmost, so the
// dialog cannot end up below it): the screen shows the framed dialog centred,
// pixel for pixel as painted. Tab moves the focus from Print to Save and the
// screen shows it; Escape cancels, the show is under it again and its pause
// state is back. A click on Print prints (to no printer here: the error box
// comes over the show too) and Enter closes the box.
TEST_F(WindowManagerTest, ThePrintDialogIsDrawnOverAFullScreenShow) {
  // No print server answers: Print fails at once, with a message.
  setenv("CUPS_SERVER", (fFolder / "no-cups.sock").c_str(), 1);
  unsetenv("VIV_MESSAGE_BOX");
  Open(test::EvenShow(2, 1000, 0, "opt_scr_full=1\nCanRestore=1\n"));
  SDL_Window* window = fForm->Window();
  test::TXWindow show = test::TX11Probe::IdOf(window);
  auto topmost = [&] {
    std::optional<long> last;
    for (long i = 0;; ++i) {
      auto item = fX11.Property(fX11.Root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", i);
      if (!item) return last;
      last = item;
    }
  };
  ASSERT_TRUE(Wait([&] { return topmost() == static_cast<long>(show); }));
  constexpr uint32_t kSlide = 0x0A0000, kFocus = 0x0078D7, kEdge = 0xADADAD;
  // At scale 1 the framed dialog is 282 + 2 wide and 24 + 86 + 2 high, centred:
  // at (178, 184). Its client area begins 1 pixel in and below the 24-pixel
  // caption: the Print button's corner (12, 12) is at (191, 221), Save's
  // (145, 12) at (324, 221).
  const int printX = 191, saveX = 324, rowY = 221;
  ASSERT_TRUE(Wait([&] { return test::ScreenPixel(window, printX, rowY) == kSlide; }));
  auto screenShows = [&](const TDialogModel& dialog) {
    TDialogFrame frame = DialogFrameOf(dialog, 1);
    TPixelRect place = DialogPlace(frame.Outer, {kScreenWidth, kScreenHeight});
    TRef<TBitmap> painted = PaintFramedDialog(dialog, frame);
    std::vector<uint32_t> screen =
        test::ScreenArea(window, place.Left, place.Top, place.Width(), place.Height());
    if (screen.size() != static_cast<size_t>(place.Width()) * place.Height()) return false;
    for (int y = 0; y < place.Height(); ++y)
      for (int x = 0; x < place.Width(); ++x)
        if (screen[static_cast<size_t>(y * place.Width() + x)] !=
            (painted->Pixel(x, y) & 0xFFFFFFu))
          return false;
    return true;
  };
  auto within = [](std::chrono::steady_clock::time_point& since) {
    if (since == std::chrono::steady_clock::time_point{}) since = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - since < std::chrono::seconds(10);
  };

  // The dialog: seen as painted, Tab seen, Escape.
  std::vector<std::string> steps;
  std::chrono::steady_clock::time_point since;
  fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* in) {
    EXPECT_EQ(in, window);
    EXPECT_EQ(dialog.Caption(), "Print");
    EXPECT_TRUE(fForm->Viewer()->Paused());
  };
  fForm->OnDialogWaiting = [&](TDialogModel& dialog) {
    if (steps.empty() && screenShows(dialog) && test::ScreenPixel(window, printX, rowY) == kFocus &&
        test::ScreenPixel(window, saveX, rowY) == kEdge) {
      steps.push_back("drawn");
      PushKey(window, SDLK_TAB);
    } else if (steps.size() == 1 && screenShows(dialog) &&
               test::ScreenPixel(window, printX, rowY) == kEdge &&
               test::ScreenPixel(window, saveX, rowY) == kFocus) {
      steps.push_back("tab");
      EXPECT_EQ(topmost(), static_cast<long>(show));
      PushKey(window, SDLK_ESCAPE);
    } else if (steps.size() < 2 && !within(since)) {
      steps.push_back("not seen");
      PushKey(window, SDLK_ESCAPE);
    }
  };
  bool wasPaused = fForm->Viewer()->Paused();
  ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
  ASSERT_TRUE(Wait([&] { return steps.size() >= 2; }));
  EXPECT_EQ(steps, (std::vector<std::string>{"drawn", "tab"}));
  EXPECT_TRUE(Wait([&] { return fForm->Viewer()->Paused() == wasPaused; }));
  EXPECT_TRUE(Wait([&] { return test::ScreenPixel(window, printX, rowY) == kSlide; }));

  // A click on Print; the box that says it failed, closed with Enter.
  steps.clear();
  since = {};
  std::vector<std::string> boxTexts;
  fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* in) {
    EXPECT_EQ(in, window);
    if (dialog.Caption() != "Print")
      for (const TDialogItem& item : dialog.Items()) boxTexts.push_back(item.Text);
  };
  fForm->OnDialogWaiting = [&](TDialogModel& dialog) {
    bool seen = screenShows(dialog);
    if (dialog.Caption() == "Print" && steps.empty() && seen) {
      steps.push_back("drawn");
      // The middle of the Print button (12, 12, 125 x 25).
      PushClick(window, printX + 62, rowY + 12);
    } else if (dialog.Caption() == kErrorTitle && steps.size() == 1 && seen) {
      steps.push_back("box");
      PushKey(window, SDLK_RETURN);
    } else if (!within(since)) {
      steps.push_back("not seen");
      PushKey(window, SDLK_ESCAPE);
    }
  };
  ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
  ASSERT_TRUE(Wait([&] { return steps.size() >= 2 && fForm->State().OpenDialogs == 0; }));
  EXPECT_EQ(steps, (std::vector<std::string>{"drawn", "box"}));
  ASSERT_FALSE(boxTexts.empty());
  EXPECT_EQ(boxTexts.front().rfind("Not printed: ", 0), 0u) << boxTexts.front();
  EXPECT_TRUE(Wait([&] { return fForm->Viewer()->Paused() == wasPaused; }));
  setenv("VIV_MESSAGE_BOX", "stderr", 1);
  unsetenv("CUPS_SERVER");
}

// What start-up mode does at its end: the window named by its id becomes the
// active one.
TEST_F(WindowManagerTest, AnotherWindowIsActivated) {
  test::TXWindow windows[2] = {fX11.MapWindow(), fX11.MapWindow()};
  // Managed once the window manager has given them their state.
  for (test::TXWindow window : windows)
    ASSERT_TRUE(Wait([&] { return fX11.Property(window, "WM_STATE", "WM_STATE").has_value(); }));
  auto active = [&] { return fX11.Property(fX11.Root(), "_NET_ACTIVE_WINDOW", "WINDOW"); };
  for (int round = 0; round < 2; ++round) {
    for (test::TXWindow window : windows) {
      ASSERT_TRUE(ActivateX11Window(static_cast<int64_t>(window)));
      EXPECT_TRUE(Wait([&] { return active() == static_cast<long>(window); }))
          << std::hex << active().value_or(0) << " " << window;
    }
  }
  for (test::TXWindow window : windows) fX11.DestroyWindow(window);
}

}  // namespace
}  // namespace viv
