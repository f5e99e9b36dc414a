// The video-style bar of video_bar_fixture.h: its texture folder, clicks
// turned into command codes, hover and pressed states, dragging on the track
// (seeks) and on the volume track, the sound button, and the bar it draws.
#include "nav/video_style/video_style_bar.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "nav/bmp_cache.h"
#include "project/ini_tree.h"
#include "video_bar_fixture.h"

namespace viv {
namespace {

using test::kBackLeft;
using test::kBackMiddle;
using test::kBackRight;
constexpr uint32_t kLine = test::kLineGrey, kSlider = test::kSliderYellow, kDigit = test::kOwnDigit;
uint32_t ButtonColour(int state, int picture) { return test::VideoButtonColour(state, picture); }

class VideoStyleBarTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }
  // textures: whether the cache finds any; without, the slider has no width
  // and the track's whole length counts.
  void Make(bool textures = false, bool videoExit = true, bool background = false) {
    fDescription = MakeRef<TIniFile>();
    fDescription->AssignText(test::kVideoBarDescription);
    fCache = MakeRef<TBmpCache>([textures](const std::string& name) -> TRef<TBitmap> {
      static const auto kFiles = test::VideoBarTextures();
      auto found = kFiles.find(name.substr(std::min<size_t>(name.size(), 4)));
      return textures && name.rfind("Nav\\", 0) == 0 && found != kFiles.end() ? found->second
                                                                              : nullptr;
    });
    TNavBarSetup setup;
    setup.VideoExit = videoExit;
    setup.ShowBackground = background;
    setup.Show.ShowLength = [this] { return fLength; };
    setup.Show.ShowTime = [this] { return fTime; };
    setup.Show.Seek = [this](double time) { fSeeks.push_back(time); };
    setup.Show.Volume = [this] { return fVolume; };
    setup.Show.SetVolume = [this](double volume) {
      fVolumes.push_back(volume);
      fVolume = volume;
    };
    setup.Show.IsPlaying = [this] { return fPlaying; };
    fBar = MakeNavBar(*fDescription);
    ASSERT_TRUE(dynamic_cast<TVideoStyleBar*>(fBar.Get()));
    fBar->Load(*fDescription, "Nav\\", *fCache, setup);
    fBar->SetButtons({TNavCommand::Backward, TNavCommand::Forward});
    fBar->SetScale(1);
  }
  TVideoStyleBar& Bar() { return static_cast<TVideoStyleBar&>(*fBar); }
  TNavMouseResult Mouse(TNavMouseEvent event, int32_t x, int32_t y) {
    return fBar->Mouse(event, x, y);
  }
  TNavCommand Click(int32_t x, int32_t y) {
    Mouse(TNavMouseEvent::Move, x, y);
    Mouse(TNavMouseEvent::Press, x, y);
    return Mouse(TNavMouseEvent::Release, x, y).Command;
  }

  TRef<TIniFile> fDescription;
  TRef<TBmpCache> fCache;
  TRef<TNavBar> fBar;
  double fLength = 110000, fTime = 0, fVolume = 1;
  bool fPlaying = false;
  std::vector<double> fSeeks, fVolumes;
};

TEST_F(VideoStyleBarTest, TheTextureFolderEndsWithADelimiter) {
  for (const char* folder : {"Nav\\Video\\", "Nav/Video/", "\\"}) {
    auto bar = MakeNavBar(*fDescription);
    EXPECT_NO_THROW(bar->Load(*fDescription, folder, *fCache, {})) << folder;
  }
  for (const char* folder : {"Nav\\Video", "", "NavBar.ini"}) {
    SCOPED_TRACE(folder);
    auto bar = MakeNavBar(*fDescription);
    try {
      bar->Load(*fDescription, folder, *fCache, {});
      ADD_FAILURE() << "accepted";
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(std::string(error.what())
                    .rfind("Asseertion with message: 'Path delimiter nof found!' "
                           "(video_style_bar.cpp, line: ",
                           0),
                0u)
          << error.what();
    }
  }
}

TEST_F(VideoStyleBarTest, OffersBackwardAndForwardAndSizesByScaleOrLength) {
  EXPECT_EQ(fBar->OfferedCommands(),
            (std::vector<TNavCommand>{TNavCommand::Backward, TNavCommand::Forward}));
  EXPECT_EQ(fBar->RecommendedScale(), 25);
  EXPECT_EQ(fBar->Width(), 400);
  EXPECT_EQ(fBar->Height(), 40);
  fBar->SetScale(1.5);
  EXPECT_EQ(fBar->Width(), 600);
  EXPECT_EQ(fBar->Height(), 60);
  fBar->SetLength(1000);
  EXPECT_EQ(fBar->Width(), 1000);
  EXPECT_EQ(fBar->Height(), 100);
}

// However large a description or a scale asks the bar to be, it stays
// within 4096 x 512 pixels, and draws and takes the mouse at that size.
TEST_F(VideoStyleBarTest, AHugeBarStaysWithinItsLimits) {
  auto huge = MakeRef<TIniFile>();
  huge->AssignText(
      "[Common]\nVideoStyle=1\nBgLeft=99999\n[Pixel positions]\nBarSize=99999,99999\n"
      "BtnSize=-5,3000\nDigitSize=2048,2048\nVolumeControlLength=99999\nLeftSpace=2048\n");
  auto bar = MakeNavBar(*huge);
  bar->Load(*huge, "Nav\\", *fCache, {});
  for (double scale : {1e9, 100.0, 2.0, 1e-9, -1.0}) {
    SCOPED_TRACE(scale);
    bar->SetScale(scale);
    EXPECT_LE(bar->Width(), 4096);
    EXPECT_LE(bar->Height(), 512);
    EXPECT_GE(bar->Width(), 0);
  }
  // 2048 x 2048 at most from the description: the height stops the scale at 0.25.
  bar->SetLength(2147483647);
  EXPECT_EQ(bar->Width(), 512);
  EXPECT_EQ(bar->Height(), 512);
  auto target = MakeRef<TBitmap>(16, 16, TPixelFormat::Argb32);
  bar->Draw(*target, -100, -100, 100);
  EXPECT_EQ(bar->Mouse(TNavMouseEvent::Press, 5000, 10).Command, TNavCommand::None);
  EXPECT_EQ(bar->Mouse(TNavMouseEvent::Release, 5000, 10).Command, TNavCommand::None);
}

TEST_F(VideoStyleBarTest, ClicksGiveTheirCommands) {
  const struct {
    int32_t X, Y;
    TNavCommand Command;
  } cases[] = {
      {20, 20, TNavCommand::Backward}, {50, 20, TNavCommand::Pause}, {80, 20, TNavCommand::Forward},
      {110, 20, TNavCommand::Exit},    {130, 20, TNavCommand::None},  // the space after the buttons
      {280, 20, TNavCommand::None},                                   // the digits
      {20, 38, TNavCommand::None},                                    // under the backward button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    EXPECT_EQ(Click(c.X, c.Y), c.Command);
  }
  EXPECT_TRUE(fSeeks.empty());
  EXPECT_TRUE(fVolumes.empty());
}

// Without backward and forward in the show's list, play and exit move left.
TEST_F(VideoStyleBarTest, ButtonsTheShowDoesNotWantAreNotThere) {
  fBar->SetButtons({});
  EXPECT_EQ(Click(20, 20), TNavCommand::Pause);
  EXPECT_EQ(Click(50, 20), TNavCommand::Exit);
  EXPECT_EQ(Click(80, 20), TNavCommand::None);
}

// A press and a release on different buttons is no click; the exit area does
// nothing when the show does not let the bar exit.
TEST_F(VideoStyleBarTest, OnlyAPressAndReleaseOnOneButtonClicks) {
  Mouse(TNavMouseEvent::Press, 50, 20);
  EXPECT_EQ(Mouse(TNavMouseEvent::Release, 80, 20).Command, TNavCommand::None);
  Make(false, false);
  EXPECT_EQ(Click(110, 20), TNavCommand::None);
  EXPECT_FALSE(fBar->OverButton(110, 20));
  EXPECT_EQ(Bar().Hover(), TVideoBarArea::None);
}

TEST_F(VideoStyleBarTest, HoverAndPressedStates) {
  TNavMouseResult r = Mouse(TNavMouseEvent::Move, 80, 20);
  EXPECT_TRUE(r.OverButton);
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 1);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Play), 0);
  EXPECT_FALSE(Mouse(TNavMouseEvent::Move, 81, 20).Changed);
  EXPECT_TRUE(Mouse(TNavMouseEvent::Press, 80, 20).Changed);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 2);
  // Pressed and moved off: not pressed-looking, and no other button hovers.
  Mouse(TNavMouseEvent::Move, 50, 20);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 0);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Play), 0);
  Mouse(TNavMouseEvent::Move, 80, 20);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 2);
  EXPECT_EQ(Mouse(TNavMouseEvent::Release, 80, 20).Command, TNavCommand::Forward);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 1);
  r = Mouse(TNavMouseEvent::Move, 280, 20);
  EXPECT_FALSE(r.OverButton);
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(Bar().StateOf(TVideoBarArea::Forward), 0);
  // The tracks take the hand cursor too.
  EXPECT_TRUE(fBar->OverButton(200, 20));
  EXPECT_TRUE(fBar->OverButton(350, 20));
}

TEST_F(VideoStyleBarTest, ThePlayButtonShowsPauseWhilePlayingAndTheSoundButtonMute) {
  EXPECT_EQ(Bar().PictureOf(TVideoBarArea::Play), TVideoBarPicture::Play);
  fPlaying = true;
  EXPECT_EQ(Bar().PictureOf(TVideoBarArea::Play), TVideoBarPicture::Pause);
  EXPECT_EQ(Bar().PictureOf(TVideoBarArea::Sound), TVideoBarPicture::Sound);
  fVolume = 0;
  EXPECT_EQ(Bar().PictureOf(TVideoBarArea::Sound), TVideoBarPicture::Mute);
}

// The track 135 ... 245 holds 110 s: a pixel is a second. Pressing seeks,
// dragging seeks on (even past the track's end and outside the bar), and the
// slider and digits show the dragged time until the release.
TEST_F(VideoStyleBarTest, DraggingOnTheTrackSeeks) {
  fTime = 5000;
  EXPECT_EQ(Bar().TimeText(), "00:05");
  Mouse(TNavMouseEvent::Move, 145, 20);
  Mouse(TNavMouseEvent::Press, 145, 20);
  Mouse(TNavMouseEvent::Move, 145, 21);  // the same time: no second seek
  Mouse(TNavMouseEvent::Move, 195, 30);
  Mouse(TNavMouseEvent::Move, 300, 60);
  EXPECT_EQ(Bar().ShownTime(), 110000);
  Mouse(TNavMouseEvent::Move, 235, 2);
  EXPECT_EQ(Bar().TimeText(), "01:40");
  // The show's time while dragging does not move the slider.
  fTime = 7000;
  EXPECT_EQ(Bar().ShownTime(), 100000);
  EXPECT_EQ(Mouse(TNavMouseEvent::Release, 235, 2).Command, TNavCommand::None);
  EXPECT_EQ(fSeeks, (std::vector<double>{10000, 60000, 110000, 100000}));
  // Let go, the slider follows the show again.
  fTime = 100020;
  EXPECT_EQ(Bar().ShownTime(), 100020);
  // Moving without a press seeks nothing.
  Mouse(TNavMouseEvent::Move, 150, 20);
  EXPECT_EQ(fSeeks.size(), 4u);
  EXPECT_TRUE(fVolumes.empty());
}

// The volume track 343 ... 393; the sound button switches the sound off and
// back to the volume it had.
TEST_F(VideoStyleBarTest, TheVolumeTrackAndTheSoundButton) {
  Mouse(TNavMouseEvent::Press, 343, 20);
  Mouse(TNavMouseEvent::Move, 353, 20);
  Mouse(TNavMouseEvent::Move, 500, 20);
  Mouse(TNavMouseEvent::Release, 378, 20);
  EXPECT_EQ(fVolumes, (std::vector<double>{0, 0.2, 1, 0.7}));
  EXPECT_EQ(Click(320, 20), TNavCommand::None);
  EXPECT_EQ(fVolume, 0);
  EXPECT_EQ(Click(320, 20), TNavCommand::None);
  EXPECT_EQ(fVolumes, (std::vector<double>{0, 0.2, 1, 0.7, 0, 0.7}));
  EXPECT_TRUE(fSeeks.empty());
}

// The bar drawn: background ends and middle, the buttons' pictures in their
// states, the track line, both sliders and the player's own digits.
TEST_F(VideoStyleBarTest, DrawsEveryPartWhereTheLayoutPutsIt) {
  Make(true, false, true);
  fLength = 100000;
  fTime = 50000;
  fVolume = 0.5;
  // Both sliders 10 x 20: the track's centre runs 140 ... 240, at 50 s 190;
  // the volume's 348 ... 388, at a half 368. Rows 10 ... 30.
  const struct {
    int32_t X, Y;
    uint32_t Colour;
  } pixels[] = {
      {0, 0, kBackLeft},
      {5, 39, kBackLeft},
      {6, 1, kBackMiddle},
      {392, 1, kBackMiddle},
      {393, 1, kBackRight},
      {399, 39, kBackRight},
      {20, 20, ButtonColour(0, 0)},   // backward
      {50, 20, ButtonColour(0, 1)},   // play
      {80, 20, ButtonColour(0, 3)},   // forward
      {110, 20, kBackMiddle},         // no exit area
      {324, 20, ButtonColour(0, 5)},  // sound
      {136, 17, kLine},
      {244, 22, kLine},
      {136, 16, kBackMiddle},
      {185, 10, kSlider},
      {194, 29, kSlider},
      {184, 12, kBackMiddle},
      {195, 12, kBackMiddle},
      {363, 12, kSlider},
      {372, 12, kSlider},
      {350, 20, kLine},
      // "00:50": the zeros' top bars (rows 12-13), not their middles; the colon.
      {257, 12, kDigit},
      {257, 19, kBackMiddle},
      {277, 16, kDigit},
      {287, 12, kDigit},
      {296, 20, kDigit},
  };
  EXPECT_EQ(Bar().TimeText(), "00:50");
  EXPECT_TRUE(fBar->NeedsRedraw());
  auto target = MakeRef<TBitmap>(420, 50, TPixelFormat::Argb32);
  fBar->Draw(*target, 10, 5, 100);
  EXPECT_FALSE(fBar->NeedsRedraw());
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
    EXPECT_EQ(target->Pixel(p.X + 10, p.Y + 5), p.Colour)
        << std::hex << target->Pixel(p.X + 10, p.Y + 5);
  }
  EXPECT_EQ(target->Pixel(9, 4), 0u);

  // Playing, hovering and pressing, the time moving on: each shows.
  const struct {
    std::function<void()> Change;
    int32_t X;
    uint32_t Colour;
  } changes[] = {
      {[&] { fPlaying = true; }, 50, ButtonColour(0, 2)},
      {[&] { Mouse(TNavMouseEvent::Move, 80, 20); }, 80, ButtonColour(1, 3)},
      {[&] { Mouse(TNavMouseEvent::Press, 80, 20); }, 80, ButtonColour(2, 3)},
      {[&] { fTime = 51000; }, 296, kBackMiddle},  // the last 0 became a 1
  };
  for (const auto& c : changes) {
    c.Change();
    EXPECT_TRUE(fBar->NeedsRedraw());
    TRef<TBitmap> bar = Bar().Compose();
    EXPECT_EQ(bar->Pixel(c.X, 20), c.Colour) << std::hex << bar->Pixel(c.X, 20);
    fBar->Draw(*target, 10, 5, 100);
    EXPECT_FALSE(fBar->NeedsRedraw());
  }
  // A time within the same second and pixel draws nothing new.
  fTime = 51100;
  EXPECT_FALSE(fBar->NeedsRedraw());
}

}  // namespace
}  // namespace viv
