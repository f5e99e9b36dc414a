// The player's window under a real window manager (openbox, started by the
// test on a virtual X server of 640 x 480): a framed window fits the screen
// with its frame and is centred, start-up mode starts minimized, the print
// dialog stays over a full-screen show, and another program's window is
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
#include "support/scratch_folder.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "viewer/dialogs/print_dialog.h"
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

// A dialog over a full-screen show: the window manager stacks it above the
// show (a dialog kept below the full-screen window would leave a paused show
// that answers no key), and keys pressed in the show's window reach it.
TEST_F(WindowManagerTest, ThePrintDialogIsAboveAFullScreenShow) {
  Open(test::EvenShow(2, 1000, 0, "opt_scr_full=1\n"));
  test::TXWindow show = test::TX11Probe::IdOf(fForm->Window());
  auto topmost = [&] {
    std::optional<long> last;
    for (long i = 0;; ++i) {
      auto item = fX11.Property(fX11.Root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", i);
      if (!item) return last;
      last = item;
    }
  };
  ASSERT_TRUE(Wait([&] { return topmost() == static_cast<long>(show); }));
  std::optional<long> onTop;
  test::TXWindow dialogWindow = 0;
  struct TCloser {
    ~TCloser() {
      if (Timer) SDL_RemoveTimer(Timer);
    }
    std::atomic<bool> Forced{false};
    uint32_t Window = 0;
    SDL_TimerID Timer = 0;
  } closing;
  fForm->OnDialogShown = [&](TDialogModel&, SDL_Window* window) {
    dialogWindow = test::TX11Probe::IdOf(window);
    // The dialog's own loop waits here; the window manager works meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline &&
           topmost() != static_cast<long>(dialogWindow))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    onTop = topmost();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(fForm->Window());
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    // Should the key not reach the dialog, closing its window ends it, and
    // the test says so instead of waiting for ever.
    closing.Window = SDL_GetWindowID(window);
    closing.Timer = SDL_AddTimer(
        3000,
        [](Uint32, void* param) -> Uint32 {
          auto* self = static_cast<TCloser*>(param);
          self->Forced = true;
          SDL_Event close{};
          close.type = SDL_WINDOWEVENT;
          close.window.event = SDL_WINDOWEVENT_CLOSE;
          close.window.windowID = self->Window;
          SDL_PushEvent(&close);
          return 0;
        },
        &closing);
  };
  bool wasPaused = fForm->Viewer()->Paused();
  ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
  ASSERT_TRUE(Wait([&] { return onTop.has_value(); }));
  EXPECT_EQ(*onTop, static_cast<long>(dialogWindow));
  // Escape pressed in the show's window cancelled the dialog.
  EXPECT_TRUE(Wait([&] { return fForm->Viewer()->Paused() == wasPaused; }));
  EXPECT_FALSE(closing.Forced.load());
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
