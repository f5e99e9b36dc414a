// A video on a slide in the player's window, under a virtual X server: as
// the show's clock moves, the screen shows the video frame of the clock's
// time (levels.mp4: frame n is grey 1.164 x 7 n). The engine's clock is the
// test's, so the show moves only here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "../viewer/screen_pixel.h"
#include "container/package_writer.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "support/scratch_folder.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "video/objects/viv_video.h"
#include "viewer/command_line.h"
#include "viewer/shell/main_form.h"

namespace viv {
namespace {

int FrameGrey(int n) { return static_cast<int>(1.1643835616438356 * 7 * n); }

// One 320 x 180 slide of 5000 ms; the 64 x 48 video fills its height.
const char kProject[] =
    "[Main]\nopt_scr_full=0\nopt_scr_width=320\nopt_scr_height=180\n"
    "[Times]\nopt_slidescount=1\nopt_synchpos1=5000\n"
    "[Slide1]\nobject Container:Root\nobject V:Video\nGUID=v\nFileName=Videos\\levels.mp4\n"
    "end\nend\n";

class VideoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    InstallButtonPictures();
    InstallVideoObjects();
  }
  void TearDown() override {
    fForm.reset();
    SDL_Quit();
  }
  // Handles the window's events until the middle of the window shows the
  // grey (within 3), a few seconds at most; the clock stands still.
  bool ShowsGrey(int grey) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      fForm->ProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      int width = 0, height = 0;
      SDL_GetWindowSize(fForm->Window(), &width, &height);
      uint32_t pixel = test::ScreenPixel(fForm->Window(), width / 2, height / 2);
      fLast = pixel;
      if (pixel != 0xFFFFFFFFu && std::abs(static_cast<int>((pixel >> 8) & 0xFF) - grey) <= 3)
        return true;
    }
    return false;
  }

  test::TScratchFolder fFolder;
  std::unique_ptr<TPlayerCommandLine> fCommandLine;
  std::unique_ptr<TMainForm> fForm;
  std::atomic<double> fClock{10000};
  uint32_t fLast = 0;
};

TEST_F(VideoWindowTest, TheVideoPlaysInStepWithTheShow) {
  std::string path = fFolder / "video.vxshow";
  WritePackage(path,
               {{"Project.viv", "", "\xEF\xBB\xBF" + std::string(kProject), TPackMethod::Deflated},
                {"Videos\\levels.mp4", std::string(VIV_TEST_FIXTURES) + "/levels.mp4", std::nullopt,
                 TPackMethod::Stored}},
               {});
  fCommandLine =
      std::make_unique<TPlayerCommandLine>(std::vector<std::string>{"vivviewer", "-time", "201"});
  fForm = std::make_unique<TMainForm>(*fCommandLine);
  fForm->SetTestClock([this] { return fClock.load(); });
  ASSERT_TRUE(fForm->OpenShowFile(path, true, true, 201, false));
  // "-time t" starts at t - 1 ms, paused: frame 2.
  EXPECT_TRUE(ShowsGrey(FrameGrey(2))) << std::hex << fLast;
  fForm->SetPause(false);
  // The clock counts once the engine plays.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fForm->Viewer()->Engine()->Playing() && std::chrono::steady_clock::now() < deadline) {
    fForm->ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(fForm->Viewer()->Engine()->Playing());
  // The show's clock moves on: the frame of each time follows.
  const struct {
    double Advance;  // ms of clock
    int Frame;
  } steps[] = {{1000, 12}, {730, 19}, {1000, 29}, {1000, 29}};
  for (const auto& step : steps) {
    fClock.store(fClock.load() + step.Advance);
    EXPECT_TRUE(ShowsGrey(FrameGrey(step.Frame)))
        << "frame " << step.Frame << " at " << fForm->Viewer()->Engine()->CurrentTime() << std::hex
        << " shows " << fLast;
  }
  // The last frame is held: the clock moving on changes nothing on screen,
  // and nothing is drawn again.
  size_t drawn = fForm->Viewer()->Engine()->FramesDrawn();
  for (int i = 0; i < 5; ++i) {
    fClock.store(fClock.load() + 100);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
      fForm->ProcessPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(fForm->Viewer()->Engine()->FramesDrawn(), drawn);
  EXPECT_TRUE(ShowsGrey(FrameGrey(29))) << std::hex << fLast;
}

}  // namespace
}  // namespace viv
