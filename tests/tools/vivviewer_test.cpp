// The player itself, run as a program: a player with its show appended and a
// show file beside it play to their end in a window of a virtual X server;
// shows it must refuse are refused with their message and status 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/inflate_stream.h"
#include "base/stream.h"
#include "constant_wave.h"
#include "container/package_writer.h"
#include "tool_runner.h"

namespace viv {
namespace {

using test::TRun;

namespace fs = std::filesystem;

// One slide of half a second in a small window; the player ends with the show.
const char* kProject =
    "\xEF\xBB\xBF[Main]\r\nVivVersion=5.6\r\nopt_repeat=close\r\nopt_scr_full=0\r\n"
    "opt_scr_width=160\r\nopt_scr_height=90\r\n[Times]\r\nopt_slidescount=1\r\n"
    "opt_synchpos1=500\r\n";
// What the log says when the engine starts playing.
const char* kPlaying = "TVivEngine.MainLoop: SetActive(True) - Start by NewActive";

std::string Int64Bytes(int64_t value) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
  return out;
}

class VivviewerTest : public test::TToolTest {
 protected:
  void SetUp() override {
    TToolTest::SetUp();
    Write("show/Project.viv", kProject);
    Write("other/Project.viv",
          "[Main]\r\nVivVersion=7.0\r\nopt_repeat=close\r\nopt_scr_full=0\r\n"
          "opt_scr_width=160\r\nopt_scr_height=90\r\n[Times]\r\nopt_slidescount=1\r\n"
          "opt_synchpos1=700\r\n");
    Write("empty/Project.viv", "[Main]\r\nVivVersion=5.6\r\n");
  }
  void Pack(std::vector<std::string> args) {
    args.insert(args.begin(), "pack");
    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  // Without a display: shows the player refuses before it needs a window.
  TRun Play(const std::string& player, std::vector<std::string> args) const {
    return test::RunProgram(player, std::move(args), fFolder.Path());
  }
  // In a window, sound on SDL's dummy device, the log on standard error.
  TRun PlayInWindow(const std::string& player, std::vector<std::string> args) const {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TLeaksUnchecked unchecked;
    // Its own range of server numbers: other window tests may start theirs meanwhile.
    args.insert(args.begin(), {"-a", "-n", "150", player});
    args.push_back("-log");
    TRun run = test::RunProgram(VIV_XVFB_RUN, std::move(args), fFolder.Path());
    unsetenv("SDL_AUDIODRIVER");
    return run;
  }
  // While it lives, players started are not checked for leaks: the X and
  // D-Bus libraries SDL's video starts keep memory past exit that a leak
  // checker cannot place. Memory errors are still checked.
  class TLeaksUnchecked {
   public:
    TLeaksUnchecked() {
      const char* asan = getenv("ASAN_OPTIONS");
      if (!asan) return;
      fSaved = asan;
      fSet = true;
      setenv("ASAN_OPTIONS", (fSaved + ":detect_leaks=0").c_str(), 1);
    }
    ~TLeaksUnchecked() {
      if (fSet) setenv("ASAN_OPTIONS", fSaved.c_str(), 1);
    }
    TLeaksUnchecked(const TLeaksUnchecked&) = delete;
    TLeaksUnchecked& operator=(const TLeaksUnchecked&) = delete;

   private:
    std::string fSaved;
    bool fSet = false;
  };
};

TEST_F(VivviewerTest, APlayerWithItsShowAppendedPlaysIt) {
  fs::create_directories(P("bin"));
  Pack({P("show"), P("bin/Trip"), "--exe", VIV_VIEWER});
  TRun run = PlayInWindow(P("bin/Trip"), {});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find(kPlaying), std::string::npos) << run.Err;
  EXPECT_EQ(run.Err.find("Slideshow Error"), std::string::npos) << run.Err;

  // Another show named the Windows way, relative to the player's folder.
  fs::create_directories(P("shows"));
  Pack({P("other"), P("shows/Other.vxshow")});
  run = PlayInWindow(P("bin/Trip"), {"-exename", "..\\shows\\Other.vxshow"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The other show's own slide: one of 700 ms.
  EXPECT_NE(run.Err.find("slide list synched :   0-700"), std::string::npos) << run.Err;
}

// A screen saver asked to show its settings ("/c") or a preview ("/p", with a
// window after a blank or ":") has nothing to play: it ends without a message
// and with status 0. (With "/s" it plays until input comes.)
TEST_F(VivviewerTest, AScreenSaverStartedForSettingsOrPreviewEndsQuietly) {
  fs::create_directories(P("bin"));
  Pack({P("show"), P("bin/Trip.scr"), "--exe", VIV_VIEWER});
  const std::vector<std::string> ways[] = {{"/c"}, {"/C"}, {"/c:1234"}, {"/p", "1234"}, {"/P"}};
  for (const auto& args : ways) {
    SCOPED_TRACE(args.front());
    TRun run = PlayInWindow(P("bin/Trip.scr"), args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err.find("Slideshow Error"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find(kPlaying), std::string::npos) << run.Err;
  }
}

// A window that cannot be made (no OpenGL library to load) is said in a box
// and in the log as what it is, not as a failure to free the window.
TEST_F(VivviewerTest, AFailingWindowIsNotLoggedAsItsFreeing) {
  Pack({P("show"), P("Trip.vxshow")});
  setenv("SDL_OPENGL_LIBRARY", P("no-such-libGL.so").c_str(), 1);
  setenv("VIV_MESSAGE_BOX", "stderr", 1);
  TRun run = PlayInWindow(VIV_VIEWER, {P("Trip.vxshow")});
  unsetenv("SDL_OPENGL_LIBRARY");
  unsetenv("VIV_MESSAGE_BOX");
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("Slideshow Error: No window: "), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("Exception in the main window (No window: "), std::string::npos)
      << run.Err;
  EXPECT_EQ(run.Err.find("MainForm.Free"), std::string::npos) << run.Err;
}

// A show whose music mixes two hundred tracks plays to its end and the player
// ends cleanly: its sound threads and device are gone before main returns, so
// nothing of them is left for static destruction (which once crashed it).
TEST_F(VivviewerTest, AShowWithManyTracksEndsCleanly) {
  std::string project =
      "\xEF\xBB\xBF[Main]\r\nVivVersion=5.6\r\nopt_repeat=close\r\nopt_scr_full=0\r\n"
      "opt_scr_width=160\r\nopt_scr_height=90\r\nopt_syncmode=1\r\nobject Music:Music\r\n";
  for (int i = 0; i < 200; ++i)
    project += "object T" + std::to_string(i) +
               ":TMusicItem\r\nFileName=tone.wav\r\nDuration=10\r\nend\r\n";
  project += "end\r\n[Times]\r\nopt_slidescount=1\r\nopt_synchpos1=1500\r\n";
  Write("music/Project.viv", project);
  Write("music/tone.wav", test::ConstantWave(1000, 10));
  Pack({P("music"), P("Music.vxshow")});
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    TRun result = PlayInWindow(VIV_VIEWER, {P("Music.vxshow")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Err.find("Program stoped"), std::string::npos) << result.Err;
  }
}

TEST_F(VivviewerTest, PlaysAShowFile) {
  Pack({P("show"), P("Trip.vxshow")});
  const std::vector<std::string> ways[] = {
      {P("Trip.vxshow")},
      {"-exename", P("Trip.vxshow")},
      {"-exename", P("Trip")},  // tried again with ".vxshow"
  };
  for (const auto& args : ways) {
    SCOPED_TRACE(args.back());
    TRun run = PlayInWindow(VIV_VIEWER, args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find(kPlaying), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("Slideshow Error"), std::string::npos) << run.Err;
  }
}

// A display variable that names no server: SDL would fall back to a driver
// that shows nothing (off screen); the player says there is no display instead
// of playing an unseen show that never ends.
TEST_F(VivviewerTest, NoDisplayThatShowsWindowsIsAMessage) {
  Pack({P("show"), P("Trip.vxshow")});
  const char* display = getenv("DISPLAY");
  std::string saved = display ? display : "";
  const char* wayland = getenv("WAYLAND_DISPLAY");
  std::string savedWayland = wayland ? wayland : "";
  setenv("DISPLAY", ":987", 1);
  unsetenv("WAYLAND_DISPLAY");
  TRun run;
  {
    TLeaksUnchecked unchecked;
    run = Play(VIV_VIEWER, {P("Trip.vxshow")});
  }
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "Slideshow Error: No display to show the slide show on.\n");
}

TEST_F(VivviewerTest, ShowsItCannotPlayAreRefusedWithTheirMessage) {
  Pack({P("show"), P("moved.vxshow"), "--offset", "1000", "--allowmodify", "0"});
  WritePackage(P("noproject.vxshow"),
               {{"readme.txt", "", std::string("no project here"), TPackMethod::Stored}}, {});
  Pack({P("empty"), P("empty.vxshow")});
  Write("plain.vxshow", "no package here");
  // A moved directory whose recorded position is so far below the real one
  // that the distance does not fit in 64 bits.
  std::string directory = DeflateRaw(
      "\xEF\xBB\xBF[a]\r\n_ps=0\r\n_sz=1\r\n[$protection$]\r\n"
      "strucpos=-9223372036854775808\r\nallowmodify=1\r\n");
  Write("damaged.vxshow", "0123456789" + directory + Int64Bytes(10) + ".dne");

  const std::string error = "Slideshow Error: ";
  struct TCase {
    std::string Show;
    std::string Err;
  } cases[] = {
      {"moved.vxshow", "Slide-show File Modified"},
      {"damaged.vxshow", "Slide-show File Damaged"},
      {"plain.vxshow", "Can`t Load Show"},
      {"missing.vxshow", "Slideshow File not Found"},
      {"noproject.vxshow", "Executable SlideShow Open Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Show);
    TRun run = Play(VIV_VIEWER, {P(c.Show)});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    // Both names tried; here the second is the first, which has ".vxshow".
    EXPECT_EQ(run.Err, error + c.Err + "\n\"" + P(c.Show) + "\" or \"" + P(c.Show) + "\"\n");
  }

  TRun run = Play(VIV_VIEWER, {P("empty.vxshow")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, error + "No Slides in Presentation\n");
}

}  // namespace
}  // namespace viv
