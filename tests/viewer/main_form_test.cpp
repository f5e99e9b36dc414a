// The player's window with a real engine behind it, under a virtual X server:
// it opens a show and draws what a snapshot shows, follows keys, mouse and
// wheel, continues from a pause barrier, changes to another show and back,
// and closes. The engine's clock is the test's, so time moves only here;
// where music is played and recorded the show follows it on the real clock.
#include "viewer/shell/main_form.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include "audio/channels/channel_killer.h"
#include "audio/wave_bytes.h"
#include "container/package_writer.h"
#include "engine/composition/frame_renderer.h"
#include "engine/engine_test_support.h"
#include "image/image_library.h"
#include "image/loaders/bmp_loader.h"
#include "image/loaders/png_loader.h"
#include "image/loaders/qvgf_loader.h"
#include "model/object_model_init.h"
#include "nav/nav_panel.h"
#include "nav/video_bar_fixture.h"
#include "screen_pixel.h"
#include "support/bmp_bytes.h"
#include "support/scratch_folder.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "viewer/actions/child_reaper.h"
#include "viewer/actions/start_limiter.h"
#include "viewer/dialogs/save_dialog.h"
#include "viewer/message_box.h"
#include "x11_probe.h"

extern char** environ;

namespace viv {
namespace {

constexpr double kStep = 10;  // ms of show time per pump while playing

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    // No desktop portal answers unless a test starts one: Save asks with the
    // player's own dialog.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (fFolder / "no-bus")).c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    InstallButtonPictures();
  }
  void TearDown() override {
    fForm.reset();
    SDL_Quit();
  }

  std::string WriteShow(const std::string& name, const std::string& project) {
    std::string path = fFolder / name;
    WritePackage(path, {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated}}, {});
    return path;
  }
  // A 320 x 180 window (so that it fits any virtual screen) without border.
  static std::string Windowed(const std::string& mainKeys = {}) {
    return "opt_scr_full=0\nopt_scr_width=320\nopt_scr_height=180\n" + mainKeys;
  }

  void Open(const std::string& path, std::vector<std::string> tokens = {}) {
    tokens.insert(tokens.begin(), "vivviewer");
    fCommandLine = std::make_unique<TPlayerCommandLine>(tokens);
    fForm = std::make_unique<TMainForm>(*fCommandLine);
    if (!fRealClock) fForm->SetTestClock([this] { return fClock.load(); });
    bool timeGiven = fCommandLine->TimeGiven();
    int64_t start = timeGiven ? fCommandLine->StartTime() : fCommandLine->StartSlide().value_or(0);
    ASSERT_TRUE(fForm->OpenShowFile(path, true, timeGiven, start, false));
  }

  // Closes the show and lets what still fades go, so the recording is complete.
  void EndRecording() {
    fForm.reset();
    TChannelKiller::Shutdown();
    unsetenv("SDL_DISKAUDIODELAY");
  }

  // Handles the window's events until the condition holds; the clock moves
  // by `step` each time.
  bool Pump(const std::function<bool()>& condition, double step = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      fForm->ProcessPending();
      if (condition()) return true;
      fClock.store(fClock.load() + step);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Handles the window's events for a while (the engine runs many passes).
  void PumpFor(int rounds, double step = 0) {
    for (int i = 0; i < rounds; ++i) {
      fForm->ProcessPending();
      fClock.store(fClock.load() + step);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  TVivEngine& Engine() { return *fForm->Viewer()->Engine(); }
  bool Shown() { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }
  // What the virtual screen shows at the middle of the window (0xRRGGBB), read
  // from the X server: the pixels a viewer sees, not a capture made for the test.
  uint32_t WindowMiddle() {
    int width = 0, height = 0;
    SDL_GetWindowSize(fForm->Window(), &width, &height);
    return test::ScreenPixel(fForm->Window(), width / 2, height / 2);
  }
  // Handles the window's events until its middle shows `colour` (a few seconds at most).
  bool ShowsSoon(uint32_t colour) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      PumpFor(4);
      if (WindowMiddle() == colour) return true;
    }
    return false;
  }
  bool At(double time) { return Engine().CurrentTime() == time; }
  const TSlideTimeline& Timeline() { return fForm->Source()->Timeline(); }

  void Key(SDL_Keycode key, uint16_t modifiers = 0) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.sym = key;
      event.key.keysym.mod = modifiers;
      fForm->HandleEvent(event);
    }
  }
  void Click(uint8_t button, int32_t x, int32_t y) {
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event event{};
      event.type = type;
      event.button.button = button;
      event.button.clicks = 1;
      event.button.x = x;
      event.button.y = y;
      fForm->HandleEvent(event);
    }
  }
  void Wheel(float notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = static_cast<int32_t>(notches);
    event.wheel.preciseY = notches;
    fForm->HandleEvent(event);
  }
  // Mouse input is ignored for the first second of a window.
  void WaitOutMouseQuiet() {
    while (fForm->MillisecondsSinceCreation() <= kMouseQuietMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  test::TScratchFolder fFolder;
  std::unique_ptr<TPlayerCommandLine> fCommandLine;
  std::unique_ptr<TMainForm> fForm;
  std::atomic<double> fClock{50000};
  bool fRealClock = false;  // the show follows its music, on the real clock
};

TEST_F(MainFormTest, OpensAWindowAndDrawsWhatTheSnapshotShows) {
  Open(WriteShow("a.vxshow", test::EvenShow(3, 1000, 500, Windowed())), {"-time", "1201"});
  ASSERT_TRUE(Pump([&] { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }));
  EXPECT_FALSE(fForm->FullScreen());
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(fForm->Window(), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  // "-time t" starts at t - 1 ms.
  ASSERT_TRUE(Pump([&] { return At(1200); }));

  TRef<TBitmap> picture;
  fForm->Viewer()->OnPicture = [&](TRef<TBitmap> taken) { picture = taken; };
  fForm->CapturePicture();
  ASSERT_TRUE(Pump([&] { return bool(picture); }));
  TFrameRenderer renderer(TRef<TVivSource>(fForm->Source()), 320, 180);
  TRef<TBitmap> snapshot = renderer.Render(1200);
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(picture->Width(), 320);
  ASSERT_EQ(picture->Height(), 180);
  EXPECT_EQ(test::DifferingPixels(*picture, *snapshot), 0);
}

// Two photo slides (a.bmp red and green halves, b.bmp blue, each at 110 %
// over the whole slide), the second coming in with a 400 ms dissolve at
// 1000; the clock stands at 1200, half way. The window's frame, drawn
// straight into it, is on the screen as the snapshot draws it (into a
// texture, read back), and mixes the two by 128 / 255.
TEST_F(MainFormTest, ADissolveOfPhotoSlidesIsOnScreenAsTheSnapshotShows) {
  auto slide = [](const char* picture, const char* effect) {
    return std::string("object TheEffect:AnEffect\nref=") + effect +
           "\ntime=400\nend\nobject Container:Root\nobject P:Image\nGUID=" + picture +
           "\nImageName=" + picture +
           "\nFitMode=Cover\nobject k:KeyPoint\nTime=0\nScaleX=110\nScaleY=110\nend\nend\nend\n";
  };
  std::string project = "[Main]\n" + Windowed() +
                        "object TheEffect:AnEffect\ntime=400\n"
                        "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n"
                        "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
                        "[Slide1]\n" +
                        slide("a.bmp", "quick") + "[Slide2]\n" + slide("b.bmp", "dissolve");
  std::string path = fFolder / "photos.vxshow";
  WritePackage(path,
               {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated},
                {"a.bmp", "", test::HalvesBmp(0xFF0000, 0x00FF00), TPackMethod::Stored},
                {"b.bmp", "", test::HalvesBmp(0x0000FF, 0x0000FF), TPackMethod::Stored}},
               {});
  Open(path, {"-time", "1201"});
  ASSERT_TRUE(Pump([&] { return Shown() && At(1200); }));
  TFrameRenderer renderer(TRef<TVivSource>(fForm->Source()), 320, 180);
  TRef<TBitmap> snapshot = renderer.Render(1200);
  ASSERT_TRUE(snapshot);
  std::vector<uint32_t> expected;
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x) expected.push_back(snapshot->Pixel(x, y) & 0xFFFFFF);
  std::vector<uint32_t> shown;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown != expected && std::chrono::steady_clock::now() < deadline) {
    PumpFor(4);
    shown = test::ScreenArea(fForm->Window(), 0, 0, 320, 180);
  }
  ASSERT_EQ(shown.size(), expected.size());
  int differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);
  // Red or green × 127 / 255 and blue × 128 / 255.
  const std::pair<int, int> kLeft[] = {{40, 90}, {40, 170}}, kRight[] = {{280, 90}, {300, 10}};
  for (auto [x, y] : kLeft) EXPECT_EQ(shown[static_cast<size_t>(y * 320 + x)], 0x7F0080u);
  for (auto [x, y] : kRight) EXPECT_EQ(shown[static_cast<size_t>(y * 320 + x)], 0x007F80u);
}

// Still slides of one colour each: nothing on them ever changes, so only a
// refresh request kept until a frame is really drawn, and a frame drawn again
// once the window shows, put them on the screen. The clock stands still.
TEST_F(MainFormTest, AStillSlideIsOnScreenAndComesBackWhenUncovered) {
  const std::string show =
      "[Main]\nopt_scr_full=0\nopt_scr_width=320\nopt_scr_height=180\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=4000\nopt_synchpos2=8000\n"
      "[Slide1]\nobject Container:Root\nobject B:Box\nGUID=b1\nSize=320,180\n"
      "Color1=200,40,0\nend\nend\n"
      "[Slide2]\nobject Container:Root\nobject B:Box\nGUID=b2\nSize=320,180\n"
      "Color1=0,60,220\nend\nend\n";
  const struct {
    std::vector<std::string> Tokens;
    bool Play;
    uint32_t Colour;
  } cases[] = {
      {{}, false, 0xC82800},
      {{}, true, 0xC82800},
      {{"-slide", "2"}, false, 0x003CDC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Tokens.size() << " " << c.Play);
    Open(WriteShow("still.vxshow", show), c.Tokens);
    if (c.Play) fForm->SetPause(false);
    ASSERT_TRUE(Pump([&] { return Shown(); }));
    EXPECT_TRUE(ShowsSoon(c.Colour)) << std::hex << WindowMiddle();

    // Another window over it and gone again: the slide is drawn again.
    int x = 0, y = 0;
    SDL_GetWindowPosition(fForm->Window(), &x, &y);
    SDL_Window* cover = SDL_CreateWindow("cover", x, y, 320, 180, SDL_WINDOW_BORDERLESS);
    ASSERT_TRUE(cover);
    SDL_Surface* surface = SDL_GetWindowSurface(cover);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 255, 0));
    SDL_UpdateWindowSurface(cover);
    EXPECT_TRUE(ShowsSoon(0x00FF00));
    SDL_DestroyWindow(cover);
    EXPECT_TRUE(ShowsSoon(c.Colour)) << std::hex << WindowMiddle();
    fForm.reset();
  }
}

// The sound of a window test: SDL's disk driver writes what the speakers would
// play; a counter sound (frame n: 1 + n mod 20000 left, its negative right)
// tells every heard frame's place.
struct TSoundRun {
  size_t First = 0, Last = 0;  // recorded frames
  int16_t FirstValue = 0, LastValue = 0;
};

// Runs of at least `least` frames that go on with the counter sound unchanged
// (fades and mixes break them), in recorded order.
std::vector<TSoundRun> CounterRuns(const std::vector<int16_t>& s, size_t least) {
  std::vector<TSoundRun> runs;
  size_t frames = s.size() / 2;
  for (size_t f = 0; f < frames;) {
    size_t g = f;
    auto clean = [&](size_t i) { return s[2 * i] > 0 && s[2 * i + 1] == -s[2 * i]; };
    while (g + 1 < frames && clean(g) && clean(g + 1) &&
           (s[2 * (g + 1)] == s[2 * g] + 1 || (s[2 * g] == 20000 && s[2 * (g + 1)] == 1)))
      ++g;
    if (g - f + 1 >= least) runs.push_back({f, g, s[2 * f], s[2 * g]});
    f = g + 1;
  }
  return runs;
}

// A package at path of a windowed show whose music, synced, is the counter
// sound for musicMs; `times` holds the [Times] section and the slides' keys.
void WriteSyncedMusicShow(const std::string& path, const std::string& windowKeys,
                          const std::string& times, int32_t musicMs) {
  std::string project = "[Main]\n" + windowKeys +
                        "opt_syncmode=1\nobject Music:Music\nobject I:TMusicItem\n"
                        "FileName=music.wav\nDuration=" +
                        std::to_string(musicMs) + "\nend\nend\n" + times;
  WritePackage(path,
               {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated},
                {"music.wav", "", test::CounterWave(44100 * musicMs / 1000), TPackMethod::Stored}},
               {});
}

// What SDL's disk driver recorded: 16-bit stereo samples.
std::vector<int16_t> RecordedSamples(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Music synced with three slides of 3 s: Right, Left, a one-second pause and
// Escape, on the real clock. Every move and the pause leave no hole in the
// sound beyond the pause itself, the sound resumes where the pause cut it, and
// Escape ends it all quickly with status 0.
TEST_F(MainFormTest, NavigationAndAPauseLeaveNoHolesInTheMusic) {
  std::string recorded = fFolder / "sound.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
  std::string path = fFolder / "music.vxshow";
  WriteSyncedMusicShow(path, Windowed(),
                       "[Times]\nopt_slidescount=3\nopt_synchpos1=3000\n"
                       "opt_synchpos2=6000\nopt_synchpos3=9000\n",
                       9000);
  fRealClock = true;
  Open(path);
  fForm->SetPause(false);
  auto playedTo = [&](double time) { return Engine().Playing() && Engine().CurrentTime() >= time; };
  ASSERT_TRUE(Pump([&] { return playedTo(1000); }));
  Key(SDLK_RIGHT);
  ASSERT_TRUE(Pump([&] { return playedTo(3800); }));
  Key(SDLK_LEFT);
  ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() < 3500; }));
  double back = Engine().CurrentTime();
  ASSERT_TRUE(Pump([&] { return playedTo(back + 800); }));
  Key(SDLK_SPACE);
  ASSERT_TRUE(Pump([&] { return !Engine().Playing(); }));
  auto pausedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      Pump([&] { return std::chrono::steady_clock::now() > pausedAt + std::chrono::seconds(1); }));
  double stopped = Engine().CurrentTime();
  Key(SDLK_SPACE);
  ASSERT_TRUE(Pump([&] { return playedTo(stopped + 800); }));
  auto escape = std::chrono::steady_clock::now();
  Key(SDLK_ESCAPE);
  ASSERT_TRUE(Pump([&] { return fForm->Closed(); }));
  fForm.reset();
  TChannelKiller::Shutdown();
  double closing = std::chrono::duration<double>(std::chrono::steady_clock::now() - escape).count();
  EXPECT_LT(closing, 0.5 * test::kRealTimeSlowdown);
  EXPECT_EQ(TChannelKiller::Pending(), 0u);

  std::vector<int16_t> s = RecordedSamples(recorded);
  // Four stretches of sound: from the start, from slide 2, from slide 1 again,
  // and after the pause.
  std::vector<TSoundRun> runs = CounterRuns(s, 4410);
  ASSERT_GE(runs.size(), 4u);
  // The pause is the longest hole: a second of it and no more than 0.3 s
  // beyond; every other break in the sound (the moves) is shorter than 0.3 s.
  const size_t allowed = 44100 * 3 / 10 * test::kRealTimeSlowdown;
  size_t pause = 1;
  for (size_t i = 2; i < runs.size(); ++i)
    if (runs[i].First - runs[i - 1].Last > runs[pause].First - runs[pause - 1].Last) pause = i;
  for (size_t i = 1; i < runs.size(); ++i) {
    size_t hole = runs[i].First - runs[i - 1].Last;
    SCOPED_TRACE(i);
    if (i != pause) {
      EXPECT_LE(hole, allowed);
      continue;
    }
    EXPECT_LT(hole, 44100 + allowed);
    // The sound resumes where it stopped: the fade-out began one frame after
    // the run's last, the fade-in of 441 frames from there.
    int64_t step = (runs[i].FirstValue - runs[i - 1].LastValue - 442 + 40000) % 20000;
    if (step > 10000) step -= 20000;
    EXPECT_LE(std::abs(step), 441) << runs[i - 1].LastValue << " " << runs[i].FirstValue;
  }
}

// A sound device on SDL's disk driver: on time, or playing slower or faster
// than the system clock runs (a loaded machine: the clock, which follows the
// device by at most 1 ms in 10, runs ahead of what is heard or behind it).
struct TDiskDevice {
  const char* Name;
  const char* DelayMs;  // the driver's wait after each piece of 1024 frames (none: its 23 ms)
};
const TDiskDevice kDiskDevices[] = {
    {"on time", nullptr}, {"behind the clock", "30"}, {"ahead of the clock", "20"}};

// The player's sound goes to `recorded` through the disk driver `device`.
void RecordOn(const TDiskDevice& device, const std::string& recorded) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
  if (device.DelayMs) setenv("SDL_DISKAUDIODELAY", device.DelayMs, 1);
}

// The longest silence from the first run's start to the last run's end.
size_t LongestSilence(const std::vector<int16_t>& s, const std::vector<TSoundRun>& runs) {
  size_t longest = 0;
  for (size_t f = runs.front().First, run = 0; f <= runs.back().Last; ++f) {
    run = s[2 * f] == 0 && s[2 * f + 1] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A slide that loops, with synced music of the counter sound, on the real
// clock: the music goes round with the slide, each round (the slide's second,
// from music frame 0) starting on the very frame where the last one ends. The
// music's own fades (10 ms out at the loop's end, 10 ms in at its start) are
// all that lies between two rounds: no hole.
TEST_F(MainFormTest, ALoopingSlideLeavesNoHolesInTheMusic) {
  for (const TDiskDevice& device : kDiskDevices) {
    SCOPED_TRACE(device.Name);
    std::string recorded = fFolder / "loop.raw";
    RecordOn(device, recorded);
    std::string path = fFolder / "loop.vxshow";
    WriteSyncedMusicShow(path, Windowed(),
                         "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\n"
                         "opt_synchpos2=2000\n[Slide1]\nPers_EndAction=loop\n",
                         2000);
    fRealClock = true;
    Open(path);
    fForm->SetPause(false);
    // Until the slide has gone round twice and played on a little, and the
    // device has played four seconds (sound begins a little after the start,
    // later on a slow build).
    int rounds = 0;
    double last = 0;
    const uintmax_t enough = 4 * 44100 * 4;
    ASSERT_TRUE(Pump([&] {
      double now = Engine().CurrentTime();
      if (now < last) ++rounds;
      last = now;
      std::error_code error;
      return rounds >= 2 && Engine().Playing() && now >= 300 &&
             std::filesystem::file_size(recorded, error) >= enough && !error;
    }));
    EndRecording();

    std::vector<int16_t> s = RecordedSamples(recorded);
    std::vector<TSoundRun> runs = CounterRuns(s, 4410);
    ASSERT_GE(runs.size(), 3u);
    for (size_t i = 1; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      // Each clean from the end of its fade-in, frame 441, on, 1 s after the one before.
      EXPECT_EQ(runs[i].FirstValue, 442);
      EXPECT_EQ(runs[i].First - runs[i - 1].First, 44100u);
    }
    // Silence only where two fades meet (the counter's first values under a
    // fade-in round to 0 for some 45 frames): no hole of 10 ms at the loop.
    EXPECT_LT(LongestSilence(s, runs), 441u * test::kRealTimeSlowdown);
  }
}

// A show that repeats, with synced music as long as the show, on the real
// clock: each round's music follows the last one's to the sample. The music's
// own fades (10 ms out at its end, 10 ms in at its start) are all that lies
// between two rounds: no hole. Also where the device runs behind the clock, so
// that the show reaches the end of a round before its last part has been
// heard, or ahead of it, so that the device is nearer a round's end than the show.
TEST_F(MainFormTest, ARepeatingShowJoinsItsRoundsWithoutAHole) {
  for (const TDiskDevice& device : kDiskDevices) {
    SCOPED_TRACE(device.Name);
    std::string recorded = fFolder / "repeat.raw";
    RecordOn(device, recorded);
    std::string path = fFolder / "repeat.vxshow";
    WriteSyncedMusicShow(path, Windowed(),
                         "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n",
                         2000);
    fRealClock = true;
    Open(path);
    fForm->SetPause(false);
    // Until the device has played three rounds and some of the fourth: the
    // clock may be ahead of it, and sound begins a little after the start.
    const uintmax_t enough = 7 * 44100 * 4;
    ASSERT_TRUE(Pump([&] {
      std::error_code error;
      return Engine().Playing() && Engine().CurrentTime() >= 6500 &&
             std::filesystem::file_size(recorded, error) >= enough && !error;
    }));
    EndRecording();

    std::vector<int16_t> s = RecordedSamples(recorded);
    // A run per round: the counter sound of 88200 frames, clean between its fades.
    std::vector<TSoundRun> runs = CounterRuns(s, 4410);
    ASSERT_GE(runs.size(), 4u);
    for (size_t i = 1; i < runs.size(); ++i) {
      SCOPED_TRACE(i);
      // Each clean from the end of its fade-in, frame 441, on, 2 s after the
      // one before; the one before clean up to where its fade-out begins, 441
      // frames before its end (that frame keeps its level: 1 + 87759 mod 20000).
      EXPECT_EQ(runs[i].FirstValue, 442);
      EXPECT_EQ(runs[i].First - runs[i - 1].First, 88200u);
      EXPECT_GE(runs[i - 1].LastValue, 7760);
    }
    // Silence only where two fades meet: the counter's first values (1, 2, ...)
    // under the fades-in round to 0 for some 45 frames; nothing near a hole of
    // 10 ms between two rounds.
    EXPECT_LT(LongestSilence(s, runs), 441u * test::kRealTimeSlowdown);
  }
}

// Synced music held at a pause barrier, on the real clock: its sound ends on
// the barrier's very sample (its 10 ms fade-out ends there) and, the show
// continued, goes on from that sample: nothing of the next slide is heard
// before, nothing twice after.
TEST_F(MainFormTest, MusicStopsAtAPauseBarrierOnItsSample) {
  std::string recorded = fFolder / "barrier.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
  std::string path = fFolder / "barrier.vxshow";
  WriteSyncedMusicShow(path, Windowed("opt_synchpermitcontrol=0\n"),
                       "[Times]\nopt_slidescount=3\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
                       "opt_synchpos3=3000\n[Slide1]\nPers_EndAction=pause\n",
                       3000);
  fRealClock = true;
  Open(path);
  fForm->SetPause(false);
  ASSERT_TRUE(Pump([&] { return Engine().HeldAtBarrier(); }));
  auto held = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pump(
      [&] { return std::chrono::steady_clock::now() > held + std::chrono::milliseconds(300); }));
  // Control is not permitted: Right lets the show go on.
  Key(SDLK_RIGHT);
  ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() >= 1500; }));
  fForm.reset();
  TChannelKiller::Shutdown();

  std::vector<TSoundRun> runs = CounterRuns(RecordedSamples(recorded), 4410);
  ASSERT_GE(runs.size(), 2u);
  // Clean up to frame 44100 - 441, the first of the fade-out (value 3660), and
  // again from 44100 + 441, where the fade-in after the barrier ends (value 4542).
  EXPECT_EQ(runs[0].LastValue, 3660);
  EXPECT_EQ(runs[1].FirstValue, 4542);
}

TEST_F(MainFormTest, KeysMoveThroughTheShow) {
  Open(WriteShow("keys.vxshow", test::EvenShow(4, 1000, 500, Windowed())));
  ASSERT_TRUE(Pump([&] { return At(0); }));
  const double second = static_cast<double>(Timeline().NextSlidePosition(0, true));
  const double last = static_cast<double>(Timeline().SlidePosition(3));
  ASSERT_GT(second, 0);

  Key(SDLK_RIGHT);
  ASSERT_TRUE(Pump([&] { return At(second); }));
  // Shift + Right is not bound; the Windows key is ignored.
  Key(SDLK_RIGHT, KMOD_LSHIFT);
  Key(SDLK_LEFT, KMOD_LGUI);
  ASSERT_TRUE(Pump([&] { return At(0); }));
  Key(SDLK_END);
  ASSERT_TRUE(Pump([&] { return At(last); }));
  Key(SDLK_HOME);
  ASSERT_TRUE(Pump([&] { return At(0); }));

  // Space plays, Space pauses.
  EXPECT_TRUE(fForm->Viewer()->Paused());
  Key(SDLK_SPACE);
  EXPECT_FALSE(fForm->Viewer()->Paused());
  ASSERT_TRUE(Pump([&] { return Engine().CurrentTime() > 200; }, kStep));
  Key(SDLK_SPACE);
  EXPECT_TRUE(fForm->Viewer()->Paused());
  ASSERT_TRUE(Pump([&] { return !Engine().Playing(); }));
  double stopped = Engine().CurrentTime();
  PumpFor(50, kStep);
  EXPECT_EQ(Engine().CurrentTime(), stopped);

  // Escape closes the window with exit status 0.
  Key(SDLK_ESCAPE);
  ASSERT_TRUE(Pump([&] { return fForm->Closed(); }));
  EXPECT_EQ(fForm->ExitCode(), 0);
}

TEST_F(MainFormTest, F11SwitchesBetweenFullScreenAndAResizableWindow) {
  Open(WriteShow("full.vxshow",
                 test::EvenShow(2, 1000, 500, "opt_scr_width=640\nopt_scr_height=360\n")));
  ASSERT_TRUE(Pump([&] { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }));
  EXPECT_TRUE(fForm->FullScreen());
  Key(SDLK_F11);
  EXPECT_FALSE(fForm->FullScreen());
  EXPECT_TRUE(SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_RESIZABLE);
  // The window has the show's own size.
  EXPECT_EQ(fForm->Placement().Client, (TPixelSize{640, 360}));
  Key(SDLK_F11);
  EXPECT_TRUE(fForm->FullScreen());
}

TEST_F(MainFormTest, MouseOptionsAndTheWheel) {
  Open(
      WriteShow("mouse.vxshow",
                test::EvenShow(4, 1000, 500,
                               Windowed("opt_leftmouse=Next slide\nopt_rightmouse=next slide\n"))));
  ASSERT_TRUE(Pump([&] { return At(0); }));
  const double second = static_cast<double>(Timeline().NextSlidePosition(0, true));
  const double third = static_cast<double>(Timeline().NextSlidePosition(second, true));
  // Clicks in the window's first second are ignored.
  Click(SDL_BUTTON_LEFT, 10, 10);
  PumpFor(50);
  EXPECT_EQ(Engine().CurrentTime(), 0);
  WaitOutMouseQuiet();
  Click(SDL_BUTTON_LEFT, 10, 10);
  ASSERT_TRUE(Pump([&] { return At(second); }));
  // The option compares exactly: "next slide" in lower case is no action.
  Click(SDL_BUTTON_RIGHT, 10, 10);
  PumpFor(50);
  EXPECT_EQ(Engine().CurrentTime(), second);

  // Ctrl + wheel towards the user: the next slide.
  SDL_SetModState(KMOD_LCTRL);
  Wheel(-1);
  SDL_SetModState(KMOD_NONE);
  ASSERT_TRUE(Pump([&] { return At(third); }));
  // Without Ctrl a notch away from the user goes back 700 ms; half notches add up.
  Wheel(0.5f);
  Wheel(0.5f);
  ASSERT_TRUE(Pump([&] { return At(third - 700); }));
}

TEST_F(MainFormTest, AKeyContinuesAShowHeldAtAPauseBarrier) {
  std::string show = test::EvenShow(3, 1000, 500, Windowed("opt_synchpermitcontrol=0\n"));
  show.insert(show.find("[Slide1]\n") + 9, "Pers_EndAction=pause\n");
  Open(WriteShow("barrier.vxshow", show));
  fForm->SetPause(false);
  const double barrier = Timeline().Record(0).EndTime;
  ASSERT_TRUE(Pump([&] { return Engine().HeldAtBarrier(); }, kStep));
  EXPECT_EQ(Engine().CurrentTime(), barrier);
  // Control is not permitted: Right is unbound, yet it lets the show go on.
  Key(SDLK_RIGHT);
  EXPECT_FALSE(Engine().HeldAtBarrier());
  ASSERT_TRUE(Pump([&] { return Engine().CurrentTime() > barrier + 100; }, kStep));
}

TEST_F(MainFormTest, AnotherShowAndBackToTheSlideLeft) {
  std::string second = WriteShow("second.vxshow", test::EvenShow(2, 1000, 0, Windowed()));
  Open(WriteShow("first.vxshow", test::EvenShow(4, 1000, 0, Windowed())), {"-slide", "3"});
  ASSERT_TRUE(Pump([&] { return fForm->CurrentSlideNumber() == 3; }));
  const std::string first = fForm->State().CurrentShowFile;

  ASSERT_TRUE(
      fForm->PerformAction({TActionKind::RunPresentationAndReturn, 0, "\"" + second + "\""}));
  EXPECT_EQ(fForm->State().CurrentShowFile, second);
  ASSERT_EQ(fForm->State().RunStack.size(), 1u);
  EXPECT_EQ(fForm->Source()->SlideCount(), 2);

  // Leaving the second show returns to the first, at the slide it left.
  Key(SDLK_ESCAPE);
  ASSERT_TRUE(Pump([&] { return fForm->State().CurrentShowFile == first; }));
  EXPECT_FALSE(fForm->Closed());
  EXPECT_TRUE(fForm->State().RunStack.empty());
  ASSERT_TRUE(
      Pump([&] { return fForm->CurrentSlideNumber() == 3 && At(Timeline().SlidePosition(2)); }));
  // Leaving the first show ends the player.
  Key(SDLK_ESCAPE);
  ASSERT_TRUE(Pump([&] { return fForm->Closed(); }));
}

TEST_F(MainFormTest, AShowInCloseModeClosesTheWindowAtItsEnd) {
  Open(WriteShow("close.vxshow", test::EvenShow(2, 500, 200, Windowed("opt_repeat=close\n"))));
  fForm->SetPause(false);
  ASSERT_TRUE(Pump([&] { return fForm->Closed(); }, kStep));
  EXPECT_EQ(fForm->ExitCode(), 0);
  EXPECT_TRUE(fForm->State().RunStack.empty());
}

// A repeating show of 20 ms slides, each starting a program that adds a line
// to a file: the window runs what the slides start, but no more than a few
// programs a second, however fast the slides pass.
TEST_F(MainFormTest, ShortSlidesStartTheirProgramsWithinTheLimits) {
  const std::string lines = fFolder / "lines";
  const std::string program = fFolder / "addline";
  WriteFileBytes(program, "#!/bin/sh\necho started >> '" + lines + "'\n");
  ::chmod(program.c_str(), 0755);
  std::string show = test::EvenShow(4, 20, 0, Windowed());
  for (int i = 1; i <= 4; ++i) {
    std::string section = "[Slide" + std::to_string(i) + "]\n";
    show.insert(show.find(section) + section.size(), "Pers_RunApp=1\nRunAppFN=" + program + "\n");
  }
  Open(WriteShow("short.vxshow", show));
  const auto started = std::chrono::steady_clock::now();
  fForm->SetPause(false);
  // About 300 slide starts.
  PumpFor(300, kStep);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LE(ChildReaper().Watched(), kMaxChildrenAlive);
  // Started programs finish their line on their own.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string text = ReadFileBytes(lines);
  const auto count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_GE(count, 1u);
  // In any second at most kMaxStartsPerSecond starts.
  EXPECT_LE(count, kMaxStartsPerSecond * (static_cast<size_t>(seconds) + 1)) << seconds << " s";
}

// A 320 x 240 show played full screen on the 1280 x 720 screen: the slide area
// fits (960 x 720 from x = 160, black bars beside it) or, with "-cover",
// covers the screen (1280 x 960): a point left of the fitted area shows the
// slide only then.
TEST_F(MainFormTest, CoverFillsAScreenOfAnotherShape) {
  const std::string show =
      "[Main]\nopt_scr_full=1\nopt_scr_width=320\nopt_scr_height=240\n"
      "[Times]\nopt_slidescount=1\nopt_synchpos1=4000\n"
      "[Slide1]\nobject Container:Root\nobject B:Box\nGUID=b1\nSize=320,240\n"
      "Color1=200,40,0\nend\nend\n";
  const struct {
    std::vector<std::string> Tokens;
    uint32_t Left;  // at (40, 360)
  } cases[] = {{{}, 0x000000}, {{"-cover"}, 0xC82800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tokens.size());
    Open(WriteShow("cover.vxshow", show), c.Tokens);
    ASSERT_TRUE(Pump([&] { return Shown(); }));
    ASSERT_TRUE(fForm->FullScreen());
    EXPECT_EQ(Engine().Cover(), !c.Tokens.empty());
    EXPECT_TRUE(ShowsSoon(0xC82800)) << std::hex << WindowMiddle();
    EXPECT_EQ(test::ScreenPixel(fForm->Window(), 40, 360), c.Left);
    fForm.reset();
  }
}

// The window hands the engine its switch for the programs slides start: on
// by default; off, the slides pass without starting any.
TEST_F(MainFormTest, SlideProgramsRunOnlyWhileSlideActionsAreEnabled) {
  const std::string lines = fFolder / "lines";
  const std::string program = fFolder / "addline";
  WriteFileBytes(program, "#!/bin/sh\necho started >> '" + lines + "'\n");
  ::chmod(program.c_str(), 0755);
  std::string show = test::EvenShow(2, 200, 0, Windowed());
  for (int i = 1; i <= 2; ++i) {
    std::string section = "[Slide" + std::to_string(i) + "]\n";
    show.insert(show.find(section) + section.size(), "Pers_RunApp=1\nRunAppFN=" + program + "\n");
  }
  Open(WriteShow("actions.vxshow", show));
  EXPECT_TRUE(Engine().SlideActionsEnabled());
  fForm->Viewer()->SetSlideActionsEnabled(false);
  EXPECT_FALSE(Engine().SlideActionsEnabled());
  fForm->SetPause(false);
  // Through both slide starts.
  PumpFor(60, kStep);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(lines));

  fForm->Viewer()->SetSlideActionsEnabled(true);
  fForm->SetPosition(0);
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(lines); }, kStep));
}

// Exclusive full screen is allowed unless a compositing manager runs: one is
// there while some client owns the selection "_NET_WM_CM_S0".
TEST_F(MainFormTest, ExclusiveModeIsNotForACompositedDesktop) {
  const std::string path = WriteShow("full.vxshow", test::EvenShow(1, 1000, 0));
  Open(path);
  EXPECT_TRUE(fForm->ExclusiveAllowed());
  fForm.reset();

  test::TX11Probe x11;
  ASSERT_TRUE(x11.Connected());
  x11.OwnCompositorSelection();
  Open(path);
  EXPECT_FALSE(fForm->ExclusiveAllowed());
  fForm.reset();
}

// Sends the dialog's window a key press.
void PushKey(SDL_Window* window, SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(window);
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

// "print" opens the print dialog over a playing show, which pauses meanwhile:
// Tab moves the focus from Print to Save, Escape cancels, and the show plays
// on. Save, confirmed, writes the screen picture as "Slide" + number + ".bmp"
// into the pictures folder.
TEST_F(MainFormTest, ThePrintDialogPausesTheShowAndSavesTheScreenPicture) {
  setenv("XDG_PICTURES_DIR", fFolder.Path().c_str(), 1);
  Open(WriteShow("print.vxshow", test::EvenShow(2, 1000, 0, Windowed("CanRestore=1\n"))),
       {"-slide", "2"});
  ASSERT_TRUE(Pump([&] { return Shown() && fForm->CurrentSlideNumber() == 2; }));
  fForm->SetPause(false);
  std::vector<std::string> shown;
  std::vector<size_t> focus;
  std::vector<std::vector<SDL_Keycode>> keys = {
      {SDLK_TAB, SDLK_ESCAPE}, {SDLK_TAB, SDLK_RETURN}, {SDLK_RETURN}};
  size_t dialogs = 0;  // the key script of each dialog in turn
  fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* window) {
    ++dialogs;
    shown.push_back(dialog.Caption());
    focus.push_back(dialog.Focus());
    EXPECT_TRUE(fForm->Viewer()->Paused());
    for (SDL_Keycode key : keys[std::min(dialogs, keys.size()) - 1]) PushKey(window, key);
  };
  auto print = [&] {
    ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
    ASSERT_TRUE(Pump([&] { return !shown.empty(); }));
  };
  print();
  // Cancelled: the show plays again, nothing was written.
  EXPECT_EQ(shown, std::vector<std::string>{"Print"});
  EXPECT_EQ(focus, std::vector<size_t>{0});
  EXPECT_FALSE(fForm->Viewer()->Paused());
  EXPECT_FALSE(std::filesystem::exists(fFolder / "Slide2.bmp"));

  // Save, then Save in the question that follows.
  shown.clear();
  print();
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(fFolder / "Slide2.bmp"); }));
  EXPECT_EQ(shown, (std::vector<std::string>{"Print", "Save"}));
  std::string bmp = ReadFileBytes(fFolder / "Slide2.bmp");
  ASSERT_GT(bmp.size(), 26u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // The captured frame: the window's client size.
  int32_t width = 0, height = 0;
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(std::abs(height), 180);
  EXPECT_FALSE(fForm->Viewer()->Paused());
  unsetenv("XDG_PICTURES_DIR");
}

// Types text into the dialog that has the keyboard.
void PushText(const std::string& text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "%s", text.c_str());
  SDL_PushEvent(&event);
}

// Save's own dialog over the show: the name proposed ("Slide1.bmp") is
// edited to "Mine.png", which saves the screen picture as PNG. Saved again
// under that name, the replacing is asked: Cancel goes back to the dialog,
// whose Escape writes nothing.
TEST_F(MainFormTest, SaveAsksForTheNameInADialogOverTheShow) {
  setenv("XDG_PICTURES_DIR", fFolder.Path().c_str(), 1);
  Open(WriteShow("save.vxshow", test::EvenShow(2, 1000, 0, Windowed("CanRestore=1\n"))));
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  std::vector<std::string> shown;
  std::vector<std::string> names;
  fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* window) {
    EXPECT_EQ(window, fForm->Window());
    shown.push_back(dialog.Caption() + ":" + dialog.Items()[0].Text);
    if (dialog.Caption() == "Print") {
      PushKey(window, SDLK_TAB);  // Save
      PushKey(window, SDLK_RETURN);
    } else if (auto* save = dynamic_cast<TSaveFileDialog*>(&dialog)) {
      names.push_back(save->FileName());
      if (names.size() == 1) {
        for (int i = 0; i < 10; ++i) PushKey(window, SDLK_BACKSPACE);
        PushText("Mine.png");
        PushKey(window, SDLK_RETURN);
      } else if (names.size() == 2) {
        for (int i = 0; i < 10; ++i) PushKey(window, SDLK_BACKSPACE);
        PushText("Mine.png");
        PushKey(window, SDLK_RETURN);
      } else {
        PushKey(window, SDLK_ESCAPE);
      }
    } else {
      PushKey(window, SDLK_TAB);  // Cancel
      PushKey(window, SDLK_RETURN);
    }
  };
  ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(fFolder / "Mine.png"); }));
  ASSERT_TRUE(Pump([&] { return fForm->State().OpenDialogs == 0; }));
  const std::string folderLine = "In " + fFolder.Path();
  EXPECT_EQ(shown, (std::vector<std::string>{"Print:Print", "Save:" + folderLine}));
  EXPECT_EQ(names, std::vector<std::string>{"Slide1.bmp"});
  std::string png = ReadFileBytes(fFolder / "Mine.png");
  TMemoryStream pngStream(png);
  TRef<TSysBitmapStore> store = LoadPngPicture(pngStream, "Mine.png");
  ASSERT_TRUE(store);
  TRef<TBitmap> saved = store->GetMipLevel(0);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Width(), 320);
  EXPECT_EQ(saved->Height(), 180);

  shown.clear();
  ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
  ASSERT_TRUE(Pump([&] { return names.size() == 3 && fForm->State().OpenDialogs == 0; }));
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Print:Print", "Save:" + folderLine,
                                      "Save:Mine.png already exists.", "Save:" + folderLine}));
  // Back in the dialog after Cancel, the name typed stands.
  EXPECT_EQ(names, (std::vector<std::string>{"Slide1.bmp", "Slide1.bmp", "Mine.png"}));
  EXPECT_EQ(ReadFileBytes(fFolder / "Mine.png"), png);
  EXPECT_FALSE(std::filesystem::exists(fFolder / "Slide1.bmp"));
  unsetenv("XDG_PICTURES_DIR");
}

// A session bus of the test's own (dbus-daemon) with a file chooser portal
// written in Python: it notes each SaveFile it is asked (parent window kind,
// title, proposed name, folder, modal) and answers with a file, or, without
// one, as cancelled.
class TTestPortal {
 public:
  TTestPortal(const test::TScratchFolder& folder, const std::string& answer)
      : fLog(folder / "portal.log") {
    const std::string socket = folder / "portal-bus";
    std::filesystem::remove(fLog);
    folder.Write("bus.conf",
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path=" +
                     socket +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
    folder.Write("portal.py", R"(import sys, urllib.parse
import dbus, dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
answer, log = sys.argv[1], sys.argv[2]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results): pass
class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender):
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), options["handle_token"])
        folder = bytes(options.get("current_folder", [])).rstrip(b"\0").decode()
        with open(log, "a") as f:
            f.write("%s|%s|%s|%s|%s\n" % (parent[:4], title, options.get("current_name", ""),
                                          folder, bool(options.get("modal", False))))
        request = Request(bus, path)
        def respond():
            if answer:
                uri = "file://" + urllib.parse.quote(answer)
                request.Response(dbus.UInt32(0), {"uris": dbus.Array([uri], signature="s")})
            else:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            return False
        GLib.timeout_add(100, respond)
        return dbus.ObjectPath(path)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
Portal(bus, "/org/freedesktop/portal/desktop")
open(log, "a").write("ready\n")
GLib.MainLoop().run()
)");
    std::string conf = "--config-file=" + (folder / "bus.conf");
    Spawn(fBus, {"dbus-daemon", conf, "--nofork"});
    if (!WaitFor([&] { return std::filesystem::exists(socket); })) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    Spawn(fPortal, {"/usr/bin/python3", folder / "portal.py", answer, fLog});
    fReady = WaitFor([&] { return Raw().find("ready\n") != std::string::npos; });
  }
  ~TTestPortal() {
    for (pid_t pid : {fPortal, fBus})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  TTestPortal(const TTestPortal&) = delete;
  TTestPortal& operator=(const TTestPortal&) = delete;
  bool Ready() const { return fReady; }
  // The requests it was asked, one a line.
  std::string Log() const {
    std::string text = Raw();
    size_t ready = text.find("ready\n");
    return ready == std::string::npos ? text : text.erase(ready, 6);
  }

 private:
  std::string Raw() const {
    std::error_code error;
    return std::filesystem::exists(fLog, error) ? ReadFileBytes(fLog) : std::string();
  }
  static void Spawn(pid_t& pid, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
  }
  static bool WaitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string fLog;
  pid_t fBus = 0, fPortal = 0;
  bool fReady = false;
};

// Where a file chooser portal runs, Save asks it (the show's window as its
// parent, the pictures folder and "Slide" + number + ".bmp" proposed) and
// writes the file it chooses, under any name; cancelled, it writes nothing.
TEST_F(MainFormTest, SaveAsksTheDesktopsFileChooserWhereOneRuns) {
  setenv("XDG_PICTURES_DIR", fFolder.Path().c_str(), 1);
  const std::string chosen = fFolder / "chosen/My slide.bmp";
  std::filesystem::create_directories(fFolder / "chosen");
  const struct {
    std::string Answer;
    bool Written;
  } cases[] = {{"", false}, {chosen, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    TTestPortal portal(fFolder, c.Answer);
    ASSERT_TRUE(portal.Ready());
    Open(WriteShow("portal.vxshow", test::EvenShow(2, 1000, 0, Windowed("CanRestore=1\n"))),
         {"-slide", "2"});
    ASSERT_TRUE(Pump([&] { return Shown() && fForm->CurrentSlideNumber() == 2; }));
    std::vector<std::string> shown;
    fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* window) {
      shown.push_back(dialog.Caption());
      PushKey(window, SDLK_TAB);  // Save
      PushKey(window, SDLK_RETURN);
    };
    ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
    ASSERT_TRUE(Pump([&] { return !portal.Log().empty() && fForm->State().OpenDialogs == 0; }));
    // Only the print dialog was the player's own.
    EXPECT_EQ(shown, std::vector<std::string>{"Print"});
    EXPECT_EQ(portal.Log(), "x11:|Save|Slide2.bmp|" + fFolder.Path() + "|True\n");
    EXPECT_EQ(std::filesystem::exists(chosen), c.Written);
    EXPECT_FALSE(std::filesystem::exists(fFolder / "Slide2.bmp"));
    fForm.reset();
  }
  std::string bmp = ReadFileBytes(chosen);
  ASSERT_GT(bmp.size(), 26u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (fFolder / "no-bus")).c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
}

// A message box waits over the show without stopping the window: closing
// the window while the box is up ends the box and then the player.
TEST_F(MainFormTest, TheWindowClosesWhileAMessageBoxWaits) {
  Open(WriteShow("box.vxshow", test::EvenShow(2, 1000, 0, Windowed())));
  ASSERT_TRUE(Pump([&] { return Shown(); }));
  unsetenv("VIV_MESSAGE_BOX");
  std::vector<std::string> shown;
  fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window*) {
    for (const TDialogItem& item : dialog.Items()) shown.push_back(item.Text);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(fForm->Window());
    SDL_PushEvent(&close);
  };
  EXPECT_TRUE(fForm->PerformAction({TActionKind::RunApp, 0, "cmd /c del x"}));
  setenv("VIV_MESSAGE_BOX", "stderr", 1);
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "Command line contains prohibited command and will not be performed.", "OK"}));
  ASSERT_TRUE(Pump([&] { return fForm->Closed(); }));
}

// "Only Main Image" checked, Save writes the slide's main picture ([SlideN]
// "picture"): a JPEG as its own bytes under its own name, a QVGF picture as a
// BMP named with ".bmp". A QVGF picture that does not decode is an error the
// user sees (a box over the show); the screen picture is offered instead.
TEST_F(MainFormTest, SaveWritesTheMainPictureFile) {
  setenv("XDG_PICTURES_DIR", fFolder.Path().c_str(), 1);
  TBitmap beach(4, 3, TPixelFormat::Rgb24);
  beach.Fill(0xFF3070B0);
  const std::string jpeg = "\xFF\xD8\xFF\xE0 the photo's own bytes";
  std::string project = test::EvenShow(3, 1000, 0, Windowed("CanRestore=1\n"));
  project.insert(project.find("[Slide1]\n") + 9, "picture=images\\Photo.jpg\n");
  project.insert(project.find("[Slide2]\n") + 9, "picture=images\\Beach.qvgf\n");
  project.insert(project.find("[Slide3]\n") + 9, "picture=images\\Broken.qvgf\n");
  // Cut inside its payload: the header reads, the picture does not inflate.
  TBitmap large(64, 48, TPixelFormat::Rgb24);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) large.SetPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 16 | y);
  std::string broken = EncodeQvgf(large, "Broken.jpg");
  broken.resize(broken.size() * 3 / 5);
  std::string path = fFolder / "pictures.vxshow";
  WritePackage(path,
               {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated},
                {"images\\Photo.jpg", "", jpeg, TPackMethod::Stored},
                {"images\\Beach.qvgf", "", EncodeQvgf(beach, "Beach.jpg"), TPackMethod::Stored},
                {"images\\Broken.qvgf", "", broken, TPackMethod::Stored}},
               {});
  // To the check box and round to Save; then Enter in the dialog that follows.
  const std::vector<SDL_Keycode> printKeys = {SDLK_TAB, SDLK_TAB, SDLK_TAB,   SDLK_SPACE,
                                              SDLK_TAB, SDLK_TAB, SDLK_RETURN};
  const struct {
    int Slide;
    std::string File;
    std::vector<std::string> Errors;
  } cases[] = {{1, "Photo.jpg", {}},
               {2, "Beach.bmp", {}},
               {3,
                "Slide3.bmp",
                {"The picture Broken.qvgf is damaged and cannot be decoded.",
                 "The picture on the screen is offered instead."}}};
  unsetenv("VIV_MESSAGE_BOX");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    std::vector<std::string> errors;
    Open(path, {"-slide", std::to_string(c.Slide)});
    ASSERT_TRUE(Pump([&] { return Shown() && fForm->CurrentSlideNumber() == c.Slide; }));
    fForm->OnDialogShown = [&](TDialogModel& dialog, SDL_Window* window) {
      if (dialog.Caption() == "Print")
        for (SDL_Keycode key : printKeys) PushKey(window, key);
      else
        PushKey(window, SDLK_RETURN);
      if (dialog.Caption() == kErrorTitle)
        for (const TDialogItem& item : dialog.Items())
          if (item.Kind == TDialogItemKind::Label) errors.push_back(item.Text);
    };
    ASSERT_TRUE(fForm->PerformAction({TActionKind::Print, 0, ""}));
    ASSERT_TRUE(Pump([&] { return std::filesystem::exists(fFolder / c.File); }));
    EXPECT_EQ(errors, c.Errors);
    fForm.reset();
  }
  setenv("VIV_MESSAGE_BOX", "stderr", 1);
  EXPECT_EQ(ReadFileBytes(fFolder / "Photo.jpg"), jpeg);
  TRef<TBitmap> saved = DecodeBmp(ReadFileBytes(fFolder / "Beach.bmp"), "Beach.bmp");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Width(), 4);
  ASSERT_EQ(saved->Height(), 3);
  EXPECT_EQ(saved->Pixel(3, 2), 0xFF3070B0u);
  // The screen picture, the window's size.
  TRef<TBitmap> screen = DecodeBmp(ReadFileBytes(fFolder / "Slide3.bmp"), "Slide3.bmp");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->Width(), 320);
  EXPECT_EQ(screen->Height(), 180);
  unsetenv("XDG_PICTURES_DIR");
}

// A 6 x 5 picture of one colour, and a button state whose nine pieces come
// from it.
std::string SolidPng(uint32_t colour) {
  TBitmap bitmap(6, 5, TPixelFormat::Argb32);
  bitmap.Fill(colour);
  return EncodePng(bitmap);
}
std::string StateSection(const std::string& section, const std::string& file) {
  return "[" + section + "]\nLeftTop=" + file + ",0,0,2,1\nTop=" + file +
         ",2,0,3,1\nRightTop=" + file + ",4,0,6,1\nRight=" + file +
         ",4,1,6,3\nRightBottom=" + file + ",4,3,6,5\nBottom=" + file +
         ",2,3,3,5\nLeftBottom=" + file + ",0,3,2,5\nLeft=" + file + ",0,1,2,3\nCenter=" + file +
         ",3,1,4,3\n";
}

TEST_F(MainFormTest, AHoveredButtonShowsItsHoverPicture) {
  // The "glass" theme: red pieces for the normal state, green for hover. The
  // button fills the slide's height in the middle of the window.
  std::string project = "[Main]\n" + Windowed("PathToButtons=Buttons\n") +
                        "[Times]\nopt_slidescount=1\nopt_synchpos1=100000\n"
                        "[Slide1]\nbstyle=1\nbcolor=16777215\nobject Container:Root\n"
                        "object B:Button\nGUID=b\nTheme=glass\nAction=exit\nend\nend\n";
  std::string path = fFolder / "button.vxshow";
  WritePackage(path,
               {{"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated},
                {"Buttons\\glass\\btn.ini", "",
                 StateSection("NormalState", "n.png") + StateSection("HoverState", "h.png"),
                 TPackMethod::Stored},
                {"Buttons\\glass\\n.png", "", SolidPng(0xFFFF0000), TPackMethod::Stored},
                {"Buttons\\glass\\h.png", "", SolidPng(0xFF00FF00), TPackMethod::Stored}},
               {});
  Open(path);
  ASSERT_TRUE(Pump([&] { return (SDL_GetWindowFlags(fForm->Window()) & SDL_WINDOW_SHOWN) != 0; }));
  ASSERT_TRUE(Pump([&] { return At(0); }));
  TRef<TBitmap> picture;
  fForm->Viewer()->OnPicture = [&](TRef<TBitmap> taken) { picture = taken; };
  auto centre = [&] {
    picture.Reset();
    fForm->CapturePicture();
    EXPECT_TRUE(Pump([&] { return bool(picture); }));
    return picture ? picture->Pixel(160, 90) & 0xFFFFFF : 0xDEADu;
  };
  EXPECT_EQ(centre(), 0xFF0000u);
  WaitOutMouseQuiet();
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 160;
  motion.motion.y = 90;
  fForm->HandleEvent(motion);
  PumpFor(20);
  // Every frame tests the pointer again: the hover picture stays.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(centre(), 0x00FF00u);
  }
}

TEST_F(MainFormTest, ThePointerTurnsToAHandOverAnObjectWithAnAction) {
  // A box with a link over the whole slide. The window polls the pointer only
  // when the engine says what lies under it has changed.
  std::string project = "[Main]\n" + Windowed() +
                        "[Times]\nopt_slidescount=1\nopt_synchpos1=100000\n"
                        "[Slide1]\nbstyle=1\nbcolor=16777215\nobject Container:Root\n"
                        "object P:Box\nGUID=p\nSize=1920,1080\nAction=nextslide\nend\nend\n";
  std::string path = fFolder / "link.vxshow";
  WritePackage(path, {{"Project.viv", "", project, TPackMethod::Stored}}, {});
  Open(path);
  ASSERT_TRUE(Pump([&] { return Shown() && At(0); }));
  WaitOutMouseQuiet();
  EXPECT_EQ(fForm->CursorShape(), TCursorShape::Normal);
  // The X server's own pointer, so that the window gets its enter and motion
  // events as from a user's mouse.
  SDL_WarpMouseInWindow(fForm->Window(), 160, 90);
  EXPECT_TRUE(Pump([&] { return fForm->CursorShape() == TCursorShape::Hand; }));
  EXPECT_TRUE(Engine().Hover());
}

// --- the video-style navigation bar of nav/video_bar_fixture.h

// A 640 x 360 window with synced counter music of 9 s under three slides of
// 3 s (red, green, blue), and the video-style bar at the bottom as long as
// the window (scale 1.6: 640 x 64 from row 296). Without backward and forward
// the play button is at 8-56, exit at 56-104, the track at 120-392 with the
// slider's centre running over 128-384 (a pixel is 9000 / 256 ms), the volume
// track at 548.8-628.8 with its slider's centre over 556.8-620.8.
class VideoBarWindowTest : public MainFormTest {
 protected:
  static constexpr uint32_t kSlideColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  static constexpr int32_t kBarMiddle = 328;

  void SetUp() override {
    MainFormTest::SetUp();
    InstallNavPanel();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    InstallOverlayPanelMaker(nullptr);
  }
  // Plays the show, its sound recorded at `recorded`, until it has played
  // 500 ms; mainKeys are added to its [Main].
  void Play(const std::string& recorded, const std::string& mainKeys = {}) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recorded.c_str(), 1);
    std::string project =
        "[Main]\nopt_scr_full=0\nopt_scr_width=640\nopt_scr_height=360\nopt_syncmode=1\n"
        "opt_fcp=1\nopt_nav_inifile=Nav\\NavBar.ini\nopt_cp=Bottom\nopt_nav_showbg=1\n"
        "opt_nav_usevideoscale=1\nopt_nav_viewscale=100\n" +
        mainKeys +
        "object Music:Music\nobject I:TMusicItem\nFileName=music.wav\nDuration=9000\nend\nend\n"
        "[Times]\nopt_slidescount=3\nopt_synchpos1=3000\nopt_synchpos2=6000\n"
        "opt_synchpos3=9000\n";
    const char* colours[] = {"255,0,0", "0,255,0", "0,0,255"};
    for (int i = 1; i <= 3; ++i)
      project += "[Slide" + std::to_string(i) + "]\nobject Container:Root\nobject B:Box\nGUID=b" +
                 std::to_string(i) + "\nSize=640,360\nColor1=" + colours[i - 1] + "\nend\nend\n";
    std::vector<TPackSource> files = {
        {"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated},
        {"music.wav", "", test::CounterWave(44100 * 9), TPackMethod::Stored},
        {"Nav\\NavBar.ini", "", test::kVideoBarDescription, TPackMethod::Stored}};
    for (const auto& [name, bitmap] : test::VideoBarTextures())
      files.push_back({"Nav\\" + name, "", EncodePng(*bitmap), TPackMethod::Stored});
    std::string path = fFolder / "videobar.vxshow";
    WritePackage(path, files, {});
    fRealClock = true;
    Open(path);
    fForm->SetPause(false);
    ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() >= 500; }));
    WaitOutMouseQuiet();
  }
  void MouseTo(int32_t x, int32_t y) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    fForm->HandleEvent(motion);
    PumpFor(2);
  }
  void Button(uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    fForm->HandleEvent(event);
    PumpFor(2);
  }
  // Presses at the first point, moves through the others and lets go at the last.
  void Drag(const std::vector<int32_t>& xs) {
    MouseTo(xs.front(), kBarMiddle);
    Button(SDL_MOUSEBUTTONDOWN, xs.front(), kBarMiddle);
    for (int32_t x : xs) MouseTo(x, kBarMiddle);
    Button(SDL_MOUSEBUTTONUP, xs.back(), kBarMiddle);
  }
  uint32_t Screen(int32_t x, int32_t y) { return test::ScreenPixel(fForm->Window(), x, y); }
};

// The bar where the rules put it; dragging the slider to 327 seeks to
// (327 - 128) x 9000 / 256 = 6996 ms: the third slide shows and the music
// plays from there on.
TEST_F(VideoBarWindowTest, DraggingTheSliderSeeksAndTheMusicFollows) {
  std::string recorded = fFolder / "seek.raw";
  Play(recorded);
  EXPECT_TRUE(ShowsSoon(kSlideColours[0])) << std::hex << WindowMiddle();
  // Playing: the play button shows the pause picture; exit beside it; the
  // bar's background right of them, the slide above the bar.
  EXPECT_EQ(Screen(32, kBarMiddle), test::VideoButtonColour(0, 2) & 0xFFFFFF);
  EXPECT_EQ(Screen(80, kBarMiddle), test::VideoButtonColour(0, 4) & 0xFFFFFF);
  EXPECT_EQ(Screen(112, 300), test::kBackMiddle & 0xFFFFFF);
  EXPECT_EQ(Screen(32, 294), kSlideColours[0]);

  Drag({150, 200, 260, 327});
  ASSERT_TRUE(Pump([&] {
    double t = Engine().CurrentTime();
    return Engine().Playing() && t >= 6996 && t < 8000;
  }));
  EXPECT_TRUE(ShowsSoon(kSlideColours[2])) << std::hex << WindowMiddle();
  ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() >= 7700; }));
  fForm.reset();
  TChannelKiller::Shutdown();

  // The sound heard last starts at the dragged place: clean from the end of
  // its 441-frame fade-in, frame 6996 x 44.1 + 441, give or take the 50 ms
  // the show's clock may move on while the music starts on a busy machine.
  std::vector<TSoundRun> runs = CounterRuns(RecordedSamples(recorded), 4410);
  ASSERT_GE(runs.size(), 2u);
  auto expected = static_cast<int>(1 + (308524 + 441) % 20000);
  EXPECT_NEAR(runs.back().FirstValue, expected, 2205 * test::kRealTimeSlowdown);
}

// A show whose left button goes to the next slide: a drag on the bar is the
// bar's, not a click on the show. Paused and dragged to 150, the show is at
// (150 - 128) x 9000 / 256 = 773 ms and stays on the first slide.
TEST_F(VideoBarWindowTest, ADragOnTheBarIsNoClickOnTheShow) {
  Play(fFolder / "click.raw", "opt_leftmouse=Next slide\n");
  fForm->SetPause(true);
  ASSERT_TRUE(Pump([&] { return !Engine().Playing(); }));
  Drag({140, 150});
  ASSERT_TRUE(Pump([&] { return std::abs(Engine().CurrentTime() - 773) < 1; }));
  PumpFor(40);
  EXPECT_LT(std::abs(Engine().CurrentTime() - 773), 1);
  EXPECT_TRUE(ShowsSoon(kSlideColours[0])) << std::hex << WindowMiddle();
}

// Dragging the volume slider from its end to a quarter lowers what is heard
// to about a quarter.
TEST_F(VideoBarWindowTest, DraggingTheVolumeLowersTheLevel) {
  std::string recorded = fFolder / "volume.raw";
  Play(recorded);
  ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() >= 1000; }));
  Drag({620, 600, 573});
  // The engine takes the mouse in its own time.
  ASSERT_TRUE(Pump([&] { return std::abs(Engine().Volume() - (573 - 556.8) / 64) < 1e-3; }));
  double lowered = Engine().CurrentTime();
  ASSERT_TRUE(Pump([&] { return Engine().Playing() && Engine().CurrentTime() >= lowered + 1500; }));
  fForm.reset();
  TChannelKiller::Shutdown();

  // The loudest left sample of the first second heard and of the last but half a second.
  std::vector<int16_t> s = RecordedSamples(recorded);
  size_t frames = s.size() / 2, first = 0, last = frames;
  while (first < frames && s[2 * first] == 0) ++first;
  while (last > first && s[2 * (last - 1)] == 0) --last;
  ASSERT_GT(last, first + 2 * 44100);
  auto loudest = [&](size_t from, size_t to) {
    int peak = 0;
    for (size_t f = from; f < to; ++f) peak = std::max(peak, std::abs(int{s[2 * f]}));
    return peak;
  };
  int before = loudest(first, first + 44100 / 2);
  int after = loudest(last - 44100, last - 44100 / 2);
  EXPECT_GT(before, 19000);
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before * 0.3) << before;
}

}  // namespace
}  // namespace viv
