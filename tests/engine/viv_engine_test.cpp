// The engine driven pass by pass from a clock the test moves: it draws what a
// snapshot shows, has the next slide's pictures on the device before they
// show, stops at pause barriers, loops at loop barriers, ends a show that
// does not repeat, collapses queued requests and hands clicks to objects.
#include "engine/playback/viv_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "container/package_writer.h"
#include "engine/composition/frame_renderer.h"
#include "engine_test_support.h"
#include "image/bitmap_store.h"
#include "image/image_library.h"
#include "image/image_test_support.h"
#include "model/object_model_init.h"
#include "project/ini_parser.h"
#include "support/scratch_folder.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

constexpr int32_t kWidth = 320, kHeight = 180;
constexpr double kStep = 10;  // ms of show time per pass while playing

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    InstallImageLibrary();
    InitObjectModel();
  }
  void TearDown() override {
    fEngine.Reset();
    unsetenv("SDL_AUDIODRIVER");
  }

  void Open(const std::string& project, double time = 0, std::vector<TPackSource> files = {}) {
    std::string path = fFolder / "engine.vxshow";
    files.push_back({"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated});
    WritePackage(path, files, {});
    auto loaded = LoadShowFile(path, true);
    ASSERT_TRUE(loaded);
    fShow = loaded->Show;
    fTarget = MakeRef<TOffscreenTarget>(kWidth, kHeight);
    fEngine = MakeRef<TVivEngine>(fTarget);
    fEngine->SetTestClock([this] { return fClock; });
    fEngine->PostToViewer = [this](TRef<TVivEventData> data) {
      std::lock_guard lock(fLock);
      fReports.push_back(std::move(data));
    };
    fEngine->OpenShow(fShow->AccessorRef(), fShow->ProjectRef(), time);
  }

  // Passes until the condition holds; the clock moves by `step` after each.
  // The loader and the music player work on their own threads meanwhile.
  bool RunUntil(const std::function<bool()>& condition, double step = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      fEngine->Pass();
      if (condition()) return true;
      fClock += step;
    }
    return false;
  }
  void RunPasses(int count, double step) {
    for (int i = 0; i < count; ++i) {
      fEngine->Pass();
      fClock += step;
    }
  }

  std::vector<TRef<TVivEventData>> Reports(int32_t code) {
    std::lock_guard lock(fLock);
    std::vector<TRef<TVivEventData>> found;
    for (const auto& report : fReports)
      if (report->Code == code) found.push_back(report);
    return found;
  }
  bool Reported(int32_t code) { return !Reports(code).empty(); }
  // Asks for the current frame and waits for its picture (none if it never comes).
  TRef<TBitmap> Capture() {
    fEngine->RequestCapture();
    if (!RunUntil([&] { return Reported(EngineEventCode::Picture); })) return nullptr;
    return TRef<TBitmap>(
        dynamic_cast<TBitmap*>(Reports(EngineEventCode::Picture)[0]->Object.Get()));
  }
  const TSlideInfo& Slide(int32_t index) { return fEngine->Source()->Timeline().Record(index); }

  test::TScratchFolder fFolder;
  TRef<TVivShowLocator> fShow;
  TRef<TOffscreenTarget> fTarget;
  TRef<TVivEngine> fEngine;
  double fClock = 100000;  // far from 0: the show time is the clock minus an offset
  std::mutex fLock;
  std::vector<TRef<TVivEventData>> fReports;
};

std::string ShowWithEndAction(int slide, const char* action, const std::string& mainKeys = {}) {
  std::string text = test::EvenShow(3, 1000, 500, mainKeys);
  std::string section = "[Slide" + std::to_string(slide) + "]\n";
  text.insert(text.find(section) + section.size(), std::string("Pers_EndAction=") + action + "\n");
  return text;
}

TEST_F(EngineTest, TheFirstFrameIsTheSnapshotAtTheSameTime) {
  Open(test::EvenShow(3), 1200);
  // The window mode the show wants comes first.
  auto modes = Reports(EngineEventCode::WindowMode);
  ASSERT_EQ(modes.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  TRef<TBitmap> picture = Capture();
  ASSERT_TRUE(picture);

  TFrameRenderer renderer(TRef<TVivSource>(fEngine->Source()), kWidth, kHeight);
  TRef<TBitmap> snapshot = renderer.Render(1200);
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(picture->Width(), kWidth);
  ASSERT_EQ(picture->Height(), kHeight);
  EXPECT_EQ(test::DifferingPixels(*picture, *snapshot), 0);
  // Paused: the clock stays where the show was opened.
  EXPECT_EQ(fEngine->CurrentTime(), 1200);
}

// A 1280 x 720 JPEG of one colour (0xAARRGGBB).
std::string ColourJpeg(uint32_t colour) {
  auto picture = MakeRef<TBitmap>(1280, 720, TPixelFormat::Rgb24);
  picture->Fill(colour);
  return test::MakeJpeg(*picture);
}

// Slide `number`: the picture `name` over the whole slide.
std::string PictureSlide(int number, const char* name) {
  return "[Slide" + std::to_string(number) + "]\nobject Container:Root\nobject P:Image\nGUID=p" +
         std::to_string(number) + "\nImageName=" + name +
         "\nobject k0:KeyPoint\nTime=0\nend\nend\nend\n";
}

// On the device: a level of the picture was made into textures and let go.
bool Uploaded(TBitmapStore& picture) {
  for (int level = 0; level <= 3; ++level)
    if (!picture.WantsLevel(level) && !picture.HoldsLevel(level)) return true;
  return false;
}

TEST_F(EngineTest, TheNextSlidesPictureIsOnTheDeviceBeforeItsTransition) {
  // Two 2000 ms slides, each a 1280 x 720 JPEG of one colour over the whole
  // 320 x 180 slide, the second coming in with a 500 ms dissolve.
  std::string project =
      "[Main]\nopt_scr_width=320\nopt_scr_height=180\nobject TheEffect:AnEffect\ntime=500\n"
      "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=4000\n" +
      PictureSlide(1, "a.jpg") + PictureSlide(2, "b.jpg");
  Open(project, 200,
       {{"a.jpg", "", ColourJpeg(0xFFC81E1E), TPackMethod::Stored},
        {"b.jpg", "", ColourJpeg(0xFF1E3CC8), TPackMethod::Stored}});
  TRef<TSharedPicture> shared = fShow->Accessor().OpenPicture("b.jpg");
  auto* next = dynamic_cast<TBitmapStore*>(shared->Store());
  ASSERT_TRUE(next);
  auto uploaded = [&] { return Uploaded(*next); };

  // Still on the first slide, the loader decodes the second slide's picture
  // and the engine fills its tiles between frames.
  ASSERT_TRUE(RunUntil(uploaded));
  EXPECT_EQ(fEngine->CurrentTime(), 200);
  EXPECT_EQ(next->LevelsMade(), 1);

  // Played through the transition: drawing the second slide decodes nothing.
  fEngine->RequestPause(false);
  ASSERT_TRUE(RunUntil([&] { return fEngine->CurrentTime() > Slide(1).StartTime + 600; }, kStep));
  TRef<TBitmap> frame = Capture();
  ASSERT_TRUE(frame);
  EXPECT_EQ(next->LevelsMade(), 1);
  uint32_t shown = frame->Pixel(160, 90);
  EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), 0x1E, 4);
  EXPECT_NEAR(static_cast<int>((shown >> 8) & 0xFF), 0x3C, 4);
  EXPECT_NEAR(static_cast<int>(shown & 0xFF), 0xC8, 4);
}

TEST_F(EngineTest, TheSlideAfterTheNextWaitsUntilItIsNext) {
  // Three 2000 ms slides, each a 1280 x 720 JPEG of one colour over the
  // whole 320 x 180 slide, each coming in with a 500 ms dissolve: at 1000 ms,
  // on the first slide, the cache holds all three, but only the first two
  // pictures are decoded and go to the device; the third goes once the first
  // has gone.
  std::string project =
      "[Main]\nopt_scr_width=320\nopt_scr_height=180\nobject TheEffect:AnEffect\ntime=500\n"
      "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n"
      "[Times]\nopt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=4000\nopt_synchpos3=6000\n" +
      PictureSlide(1, "a.jpg") + PictureSlide(2, "b.jpg") + PictureSlide(3, "c.jpg");
  Open(project, 1000,
       {{"a.jpg", "", ColourJpeg(0xFFC81E1E), TPackMethod::Stored},
        {"b.jpg", "", ColourJpeg(0xFF1E3CC8), TPackMethod::Stored},
        {"c.jpg", "", ColourJpeg(0xFF1EC83C), TPackMethod::Stored}});
  // Held open, so that the slides share these pictures.
  TRef<TSharedPicture> sharedNext = fShow->Accessor().OpenPicture("b.jpg");
  TRef<TSharedPicture> sharedAfter = fShow->Accessor().OpenPicture("c.jpg");
  auto* next = dynamic_cast<TBitmapStore*>(sharedNext->Store());
  auto* after = dynamic_cast<TBitmapStore*>(sharedAfter->Store());
  ASSERT_TRUE(next && after);

  ASSERT_TRUE(RunUntil([&] { return fEngine->SlideCount() == 3 && Uploaded(*next); }));
  RunPasses(10, 0);
  EXPECT_EQ(after->LevelsMade(), 0);
  EXPECT_FALSE(Uploaded(*after));

  // Past the second slide's transition the first has gone and the third is next.
  fEngine->RequestPause(false);
  ASSERT_TRUE(RunUntil([&] { return fEngine->CurrentTime() > Slide(1).StartTime + 600; }, kStep));
  fEngine->RequestPause(true);
  ASSERT_TRUE(RunUntil([&] { return Uploaded(*after); }));
  EXPECT_EQ(after->LevelsMade(), 1);
}

// The engine thread builds a custom transition's own slide while the loader
// builds slides on its thread: half way through it, the frame is the snapshot's.
TEST_F(EngineTest, ACustomEffectSlideDrawsAsInTheSnapshot) {
  Open(test::CustomEffectShow(), 1200);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  TRef<TBitmap> picture = Capture();
  ASSERT_TRUE(picture);

  TFrameRenderer renderer(TRef<TVivSource>(fEngine->Source()), kWidth, kHeight);
  TFrameReport report;
  TRef<TBitmap> snapshot = renderer.Render(1200, &report);
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(report.TransitionClass, "TRealSlideFilter");
  ASSERT_EQ(picture->Width(), kWidth);
  ASSERT_EQ(picture->Height(), kHeight);
  EXPECT_EQ(test::DifferingPixels(*picture, *snapshot), 0);
  // Half way: the new slide's blue half on the left, the old slide's yellow on the right.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
          2)
        return false;
    return true;
  };
  EXPECT_TRUE(near(picture->Pixel(80, 90), 0xFF0000FF)) << std::hex << picture->Pixel(80, 90);
  EXPECT_TRUE(near(picture->Pixel(240, 90), 0xFFFFFF00)) << std::hex << picture->Pixel(240, 90);
}

TEST_F(EngineTest, StopsAtAPauseBarrierAndGoesOnWhenReleased) {
  Open(ShowWithEndAction(1, "pause"));
  const double barrier = Slide(0).EndTime;
  fEngine->RequestPause(false);
  ASSERT_TRUE(RunUntil([&] { return fEngine->HeldAtBarrier(); }, kStep));
  EXPECT_EQ(fEngine->CurrentTime(), barrier);
  RunPasses(30, kStep);
  EXPECT_EQ(fEngine->CurrentTime(), barrier);
  EXPECT_FALSE(fEngine->Playing());
  auto positions = Reports(EngineEventCode::Position);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back()->Values[1], static_cast<int32_t>(barrier));

  fEngine->ClearBarrierHold();
  ASSERT_TRUE(RunUntil([&] { return fEngine->CurrentTime() > barrier + 100; }, kStep));
  EXPECT_FALSE(fEngine->HeldAtBarrier());
}

TEST_F(EngineTest, LoopsBackByTheLoopLengthAtALoopBarrier) {
  Open(ShowWithEndAction(2, "loop"));
  const TSlideInfo& slide = Slide(1);
  const double barrier = slide.EndTime;
  const double length = slide.EndTime - slide.StartTime - slide.InEffectTime;
  ASSERT_GT(length, kStep);
  fEngine->RequestPause(false);
  double before = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        double now = fEngine->CurrentTime();
        bool dropped = now < before;
        if (!dropped) before = now;
        return dropped;
      },
      kStep));
  double after = fEngine->CurrentTime();
  EXPECT_LT(before, barrier);
  EXPECT_LT(after, barrier);
  EXPECT_GE(after, barrier - length);
  EXPECT_LE(after, barrier - length + kStep);
  // It plays on and loops again, never reaching the next slide on its own.
  double highest = 0;
  RunUntil(
      [&] {
        highest = std::max(highest, fEngine->CurrentTime());
        return fClock > 100000 + 3 * barrier;
      },
      kStep);
  EXPECT_LT(highest, barrier);
  EXPECT_TRUE(fEngine->Playing() || !fEngine->HeldAtBarrier());
}

TEST_F(EngineTest, AShowThatDoesNotRepeatEndsOnceAtItsDuration) {
  Open(test::EvenShow(2, 500, 200, "opt_repeat=close\n"));
  const double duration = fEngine->Source()->Timeline().ShowDuration();
  fEngine->RequestPause(false);
  ASSERT_TRUE(RunUntil(
      [&] {
        EXPECT_LE(fEngine->CurrentTime(), duration);
        return !Reports(EngineEventCode::Position).empty() &&
               Reports(EngineEventCode::Position).back()->Values[3] == 1;
      },
      kStep));
  RunPasses(20, kStep);
  int finished = 0;
  for (const auto& report : Reports(EngineEventCode::Position)) {
    if (report->Values[3] != 1) continue;
    ++finished;
    EXPECT_EQ(report->Values[1], static_cast<int32_t>(duration));
    EXPECT_EQ(report->Values[2], static_cast<int32_t>(duration));
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(fEngine->CurrentTime(), duration);
  EXPECT_FALSE(fEngine->Playing());
}

TEST_F(EngineTest, QueuedRequestsCollapseAndOldReportsAreDropped) {
  Open(test::EvenShow(4));
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  int32_t firstCookie = fEngine->RequestCookie();
  int32_t lastCookie = fEngine->RequestCookie();
  for (auto [cookie, position] : {std::pair{firstCookie, 1500}, std::pair{lastCookie, 2500}}) {
    auto request = MakeRef<TOpenParams>();
    request->Cookie = cookie;
    request->Position = position;
    fEngine->RequestOpen(request);
  }
  // Arrives while the seek waits: applied when the seek is done.
  fEngine->RequestPause(false);
  fEngine->Pass();
  EXPECT_EQ(fEngine->CurrentTime(), 2500);
  ASSERT_TRUE(RunUntil([&] { return fEngine->Playing(); }));

  // On the viewer's side only reports of the newest request pass.
  std::vector<int32_t> seen;
  fEngine->OnPosition = [&](int32_t position, int32_t, bool) { seen.push_back(position); };
  TVivEventData old, current;
  old.Code = current.Code = EngineEventCode::Position;
  old.Values = {firstCookie, 1500, 4000, 0};
  current.Values = {lastCookie, 2600, 4000, 0};
  fEngine->Dispatch(old);
  fEngine->Dispatch(current);
  EXPECT_EQ(seen, std::vector<int32_t>{2600});
}

TEST_F(EngineTest, AClickOnAnObjectWithAnActionGoesToTheViewer) {
  std::string show = test::EvenShow(2);
  // Slide 1's box takes the viewer to the next slide.
  show.insert(show.find("GUID=b1\n") + 8, "Action=nextslide\n");
  Open(show, 300);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  for (auto type : {TMouseEventType::Press, TMouseEventType::Release}) {
    auto mouse = MakeRef<TMouseData>();
    mouse->X = kWidth / 2;
    mouse->Y = kHeight / 2;
    mouse->Button = 1;
    mouse->Event = type;
    fEngine->RequestMouse(mouse);
  }
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::Action); }));
  auto actions = Reports(EngineEventCode::Action);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->Values[0], static_cast<int32_t>(TActionKind::NextSlide));
  EXPECT_TRUE(fEngine->Hover());
  EXPECT_EQ(fEngine->HoverClassName(), "TVivBox");

  // A click that no object takes runs the viewer's own mapping of it.
  auto outside = MakeRef<TMouseData>();
  outside->X = -50;
  outside->Event = TMouseEventType::Release;
  outside->Button = 4;
  outside->Action = TVivActionInfo{TActionKind::Pause, 0, {}};
  fEngine->RequestMouse(outside);
  ASSERT_TRUE(RunUntil([&] { return Reports(EngineEventCode::Action).size() == 2; }));
  EXPECT_EQ(Reports(EngineEventCode::Action)[1]->Values[0],
            static_cast<int32_t>(TActionKind::Pause));
  EXPECT_FALSE(fEngine->Hover());
}

// Twenty slides of 100 ms, each starting its own program "p<number>", played
// in passes of 150.5 ms: a pass often goes over two slide starts, and only
// the slide on at the end of the pass has really started.
TEST_F(EngineTest, ASlideStartRunsItsProgramsOnlyWhileTheSlideIsOn) {
  constexpr int kSlides = 20;
  std::string show = test::EvenShow(kSlides, 100, 0, "opt_repeat=close\n");
  for (int i = 1; i <= kSlides; ++i) {
    std::string section = "[Slide" + std::to_string(i) + "]\n";
    show.insert(show.find(section) + section.size(),
                "Pers_RunApp=1\nRunAppFN=p" + std::to_string(i) + "\n");
  }
  Open(show);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  fEngine->RequestPause(false);
  const TSlideTimeline& timeline = fEngine->Source()->Timeline();
  std::vector<std::string> seen, expected;
  size_t reported = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        auto actions = Reports(EngineEventCode::Action);
        for (; reported < actions.size(); ++reported) {
          seen.push_back(actions[reported]->Text.value_or(""));
          int32_t on = timeline.FindSlideAtTime(fEngine->CurrentTime());
          expected.push_back("p" + std::to_string(on + 1));
        }
        return fEngine->CurrentTime() >= timeline.ShowDuration();
      },
      150.5));
  EXPECT_EQ(seen, expected);
  // A start at most once each, and most of them seen at all.
  std::set<std::string> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), seen.size());
  EXPECT_GE(seen.size(), 8u);
  EXPECT_LT(seen.size(), static_cast<size_t>(kSlides));
}

TEST_F(EngineTest, UnchangedFramesAreNotDrawnAgain) {
  Open(test::EvenShow(2), 300);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  RunPasses(5, 0);
  int64_t generation = fEngine->DrawController().Drawer().Screen().RendererGeneration();
  size_t frames = fEngine->FramesDrawn();
  RunPasses(20, 0);
  EXPECT_EQ(fEngine->FramesDrawn(), frames);
  fEngine->DrawController().DeviceRefresh();
  RunPasses(1, 0);
  EXPECT_EQ(fEngine->FramesDrawn(), frames + 1);
  EXPECT_EQ(fEngine->DrawController().Drawer().Screen().RendererGeneration(), generation);
}

// The engine on its own thread with a paused show sleeps while nothing
// changes, and whatever changes wakes it: a message, the window, the viewer.
TEST_F(EngineTest, APausedEngineSleepsUntilSomethingChanges) {
  Open(test::EvenShow(3), 300);
  // Longer than the test: only a wake-up ends a wait.
  fEngine->SetIdleWait(std::chrono::hours(1));
  fEngine->Start();
  using std::chrono::milliseconds;
  auto waitFor = [](const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  };
  ASSERT_TRUE(waitFor([&] { return fEngine->FramesDrawn() > 0; }));
  // The slides after the first are still being made: once they are, a
  // quarter second passes without a single pass (a 3 ms loop makes 80).
  ASSERT_TRUE(waitFor([&] {
    size_t passes = fEngine->Passes();
    std::this_thread::sleep_for(milliseconds(250));
    return fEngine->Passes() == passes;
  }));

  size_t frames = fEngine->FramesDrawn();
  fEngine->DrawController().DeviceRefresh();
  EXPECT_TRUE(waitFor([&] { return fEngine->FramesDrawn() > frames; }));

  size_t passes = fEngine->Passes();
  fEngine->SetVolume(0.5f);
  EXPECT_TRUE(waitFor([&] { return fEngine->Passes() > passes; }));

  fEngine->RequestPause(false);
  EXPECT_TRUE(waitFor([&] { return fEngine->Playing(); }));
}

TEST_F(EngineTest, TheFrameObserverHearsOfEachFrameShownWithItsTime) {
  Open(test::EvenShow(3), 300);
  std::vector<double> told;
  fEngine->SetFrameObserver([&](double time) { told.push_back(time); });
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  ASSERT_EQ(told.size(), fEngine->FramesDrawn());
  EXPECT_EQ(told.back(), 300);

  // Playing into the second slide's dissolve every pass draws a frame at the pass's time.
  const double inDissolve = Slide(1).StartTime + Slide(1).InEffectTime / 2;
  ASSERT_GT(Slide(1).InEffectTime, 2 * kStep);
  fEngine->RequestPause(false);
  ASSERT_TRUE(RunUntil([&] { return fEngine->CurrentTime() >= inDissolve; }, kStep));
  ASSERT_EQ(told.size(), fEngine->FramesDrawn());
  EXPECT_EQ(told.back(), fEngine->CurrentTime());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  fEngine->RequestPause(true);
  ASSERT_TRUE(RunUntil([&] { return !fEngine->Playing(); }));

  // A capture's frame is not shown; the frame drawn again after it is.
  size_t drawn = fEngine->FramesDrawn(), toldBefore = told.size();
  ASSERT_TRUE(Capture());
  RunPasses(3, 0);
  ASSERT_GE(fEngine->FramesDrawn(), drawn + 2);
  EXPECT_EQ(told.size() - toldBefore, fEngine->FramesDrawn() - drawn - 1);

  fEngine->SetFrameObserver(nullptr);
  drawn = fEngine->FramesDrawn();
  toldBefore = told.size();
  fEngine->DrawController().DeviceRefresh();
  RunPasses(1, 0);
  EXPECT_EQ(fEngine->FramesDrawn(), drawn + 1);
  EXPECT_EQ(told.size(), toldBefore);
}

TEST_F(EngineTest, ADeviceResetReopensOnlyForANewSize) {
  Open(test::EvenShow(3), 1200);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  TThirdSlide* overlay = fEngine->Overlay();
  const TPixelRect firstRect = overlay->WindowRect();
  ASSERT_NE(firstRect, (TPixelRect{0, 0, 400, 300}));

  // The device goes and comes back: the slides stay, the first frame is drawn again.
  fTarget->ReportDeviceKilled();
  fEngine->DrawController().DeviceRefresh();
  ASSERT_TRUE(RunUntil([&] { return Reports(EngineEventCode::FirstFrame).size() == 2; }));
  EXPECT_EQ(fEngine->Overlay(), overlay);
  EXPECT_EQ(fEngine->Overlay()->WindowRect(), firstRect);

  // A new size: the show is laid out again for it, at the same time. (The
  // new overlay may be built where the old one was freed, so its address
  // says nothing; its layout does.)
  fTarget->SetSize(400, 300);
  ASSERT_TRUE(RunUntil([&] { return Reports(EngineEventCode::FirstFrame).size() == 3; }));
  EXPECT_EQ(fEngine->Overlay()->WindowRect(), (TPixelRect{0, 0, 400, 300}));
  // 400 x 300 holds a 16:9 slide area of 400 x 225 between bars of 37.5
  // pixels; the area takes the half pixels on both sides.
  EXPECT_EQ(fEngine->Overlay()->SlideArea(), (TPixelRect{0, 37, 400, 263}));
  EXPECT_EQ(fEngine->CurrentTime(), 1200);
}

TEST_F(EngineTest, AShowThatCannotBePlayedLeavesTheOpenOnePlaying) {
  Open(test::EvenShow(3), 300);
  ASSERT_TRUE(RunUntil([&] { return Reported(EngineEventCode::FirstFrame); }));
  TVivSource* playing = fEngine->Source();
  // Slide 2 ends before slide 1: no timeline can be made of it (loading a
  // show says so; here the engine is handed such a project directly).
  std::string broken = test::EvenShow(2);
  broken.replace(broken.find("opt_synchpos2=2000"), 18, "opt_synchpos2=500");
  auto project = MakeRef<TIniFile>();
  ASSERT_TRUE(AppendParsedLines(*project, broken));
  auto request = MakeRef<TOpenParams>();
  request->Cookie = fEngine->RequestCookie();
  request->Accessor = fShow->AccessorRef();
  request->Project = project;
  fEngine->RequestOpen(request);
  fEngine->RequestPause(false);
  // An escaping error would end the engine thread: the passes must go on with the old show.
  ASSERT_TRUE(RunUntil([&] { return fEngine->CurrentTime() > 600; }, kStep));
  EXPECT_EQ(fEngine->Source(), playing);
}

TEST(FrameInterpolator, PassesThroughThenSmoothsTowardsTheClock) {
  TFrameInterpolator interpolator;
  // Warm-up: 16 raw times pass unchanged.
  double t = 0;
  for (int i = 0; i < TFrameInterpolator::kWarmUpFrames; ++i) {
    t += 10;
    EXPECT_EQ(interpolator.Step(t), t);
  }
  // The next 32 steps fill the ring and still pass through.
  for (int i = 0; i < TFrameInterpolator::kRingSize; ++i) {
    t += 10;
    EXPECT_EQ(interpolator.Step(t), t);
  }
  // Then: output + mean step (10), then a sixth of the way to the raw time.
  // A jump of the raw clock by 60 is followed by 10 + (70 - 10) / 6 = 20.
  double out = interpolator.Output();
  t += 70;
  double mean = (31 * 10 + 70) / 32.0;
  double predicted = out + mean;
  EXPECT_DOUBLE_EQ(interpolator.Step(t), predicted + (t - predicted) / 6);
  // Pass-through: raw times again; after switching it off, one more raw step.
  interpolator.SetPassThrough(true);
  EXPECT_EQ(interpolator.Step(5), 5);
  interpolator.SetPassThrough(false);
  EXPECT_EQ(interpolator.Step(7), 7);
  EXPECT_FALSE(interpolator.PassThrough());
}

// The show goes back at a loop while the clock runs on: shifted with it, the
// smoothing carries on from the new place at the clock's steady pace instead
// of gliding back over many frames.
TEST(FrameInterpolator, AShiftMovesTheSmoothedTimeAtOnce) {
  TFrameInterpolator interpolator;
  double t = 0;
  for (int i = 0; i < TFrameInterpolator::kWarmUpFrames + 2 * TFrameInterpolator::kRingSize; ++i)
    interpolator.Step(t += 10);
  ASSERT_EQ(interpolator.Output(), t);
  interpolator.Shift(-1000);
  EXPECT_EQ(interpolator.Output(), t - 1000);
  // Steps of 10 go on: output + 10, and nothing left to correct.
  t += 10;
  EXPECT_DOUBLE_EQ(interpolator.Step(t - 1000), t - 1000);
}

}  // namespace
}  // namespace viv
