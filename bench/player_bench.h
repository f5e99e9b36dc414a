// What the player benchmarks share: generated shows written as packages into
// a temporary folder, the player's window with its engine driven by the real
// clock, the window's event loop run for a while, the process's own figures,
// and result lines. They run under a virtual X server with SDL's dummy audio.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "viewer/command_line.h"
#include "viewer/shell/main_form.h"

namespace viv::bench {

using TClock = std::chrono::steady_clock;

// SDL's video (and its dummy audio) and the libraries the player installs.
// False, with a message, when there is no display.
bool StartPlayer(const char* benchName);
void StopPlayer();
// The whole of a benchmark's main: the player started, run(argc, argv) with an
// escaping error reported, the player stopped; returns run's exit code.
int RunPlayerBench(const char* benchName, int argc, char** argv, int (*run)(int, char**));

// A folder under the temporary directory, removed with its contents.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

// A JPEG with a photograph's smooth gradients and grain, its colours set by `seed`.
std::string PhotoLikeJpeg(int32_t width, int32_t height, uint32_t seed, int quality = 90);

struct TPackedFile {
  std::string EntryName;  // as the project names it
  std::string Bytes;
};
// Writes a package of the project text and the files; returns its path.
std::string WriteShowPackage(const std::string& folder, const std::string& project,
                             const std::vector<TPackedFile>& files);

// A generated show: its project text and the pictures it names.
struct TGeneratedShow {
  std::string Project;
  std::vector<TPackedFile> Files;
};
// Slides of `pictureCount` distinct pictures of the given size taken in turn,
// each slide `slideMs` long: the picture covering a 1920 x 1080 slide and
// zooming slowly over the slide's time, and a caption unless told not to
// (photos alone). Slides come in by the
// catalogue's dissolve, circle, push, clock and page curl in turn, each
// `transitionMs` long. The show repeats.
TGeneratedShow GenerateShow(int slides, int slideMs, int transitionMs, int pictureCount,
                            int32_t pictureWidth, int32_t pictureHeight, bool captions = true);
// The catalogue names of the transitions, in the order the slides take them.
const std::vector<std::string>& TransitionNames();

// A frame the engine showed: when, and the show time it showed.
struct TFrameMark {
  TClock::time_point At;
  double ShowTime;
};

// The player's window with a show opened in it (paused, as the player opens
// it before its window is there); the engine's frames are noted as they come.
class TPlayerWindow {
 public:
  // Raises an exception when the window or the show cannot be opened.
  // keepEveryFrame: false keeps the count and the latest frame only, so that
  // a long run does not grow the process by its own notes.
  explicit TPlayerWindow(const std::string& showPath, bool keepEveryFrame = true);
  ~TPlayerWindow();

  TMainForm& Form() { return *fForm; }
  TVivEngine& Engine() { return *fForm->Viewer()->Engine(); }

  // Runs the window's events through the player's own loop until the
  // condition holds or the time has passed; false on time-out or when the
  // window closed. `each` runs after every round of events. The condition is
  // looked at every 10 ms at least.
  bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                const std::function<void()>& each = {});
  // The same for a while, the loop waking only as the player's does.
  void RunFor(std::chrono::milliseconds duration, const std::function<void()>& each = {});
  // Waits for the first frame and notes the window's size and renderer;
  // false (and noted) when none came within a minute.
  bool WaitForFirstFrame();

  // Frames shown so far (a copy; the engine keeps adding), when every frame is kept.
  std::vector<TFrameMark> Frames();
  size_t FrameCount();
  std::optional<TFrameMark> LatestFrame();
  // The renderer's name, as the engine's GL context reports it.
  std::string Renderer();
  // The drawable size of the window.
  std::pair<int, int> DrawableSize() const;

 private:
  bool Run(const std::function<bool()>& condition, std::chrono::milliseconds limit,
           const std::function<void()>& each, int64_t longestWaitMs);
  std::unique_ptr<TPlayerCommandLine> fCommandLine;
  std::unique_ptr<TMainForm> fForm;
  std::mutex fLock;
  bool fKeepEveryFrame;
  std::vector<TFrameMark> fFrames;
  size_t fFrameCount = 0;
  std::optional<TFrameMark> fLatest;
  std::string fRenderer;
};

// FFmpeg's xfade between two pictures, each scaled once to 1920 x 1080 and
// repeated for 100 frames (4 s at 25 frames a second): the milliseconds a
// frame of the transition took, wall and CPU, with the cost of the same
// graph without xfade taken off. Negative when ffmpeg did not run.
struct TPeerFrameTime {
  double WallMs = -1, CpuMs = -1;
};
TPeerFrameTime XfadeFrameTime(const std::string& pictureA, const std::string& pictureB,
                              const std::string& transition);
// Writes bytes to a file; raises std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);

// CPU seconds (user and system) the process has used.
double CpuSeconds();
// Times the process's threads went to sleep (voluntary context switches) so
// far, each followed by a wake-up; threads that ended count too.
double WakeUps();
// The same for each running thread: its id, name and count.
struct TThreadWakeUps {
  int Id = 0;
  std::string Name;
  double Count = 0;
};
std::vector<TThreadWakeUps> ThreadWakeUps();
// The resident set of the process (VmRSS), MB.
double ResidentMegabytes();
// Processors and load average, for the header of a run.
std::string MachineLine();

// One result line: name, value, unit, aim and whether it is met.
void PrintResult(const std::string& name, double value, const std::string& unit,
                 const std::string& aim = {}, std::optional<bool> met = std::nullopt);
void PrintNote(const std::string& text);

// Order statistics of a list of values (which it sorts).
struct TSummary {
  size_t Count = 0;
  double Mean = 0, Median = 0, P95 = 0, Max = 0;
};
TSummary Summarise(std::vector<double> values);

// A duration argument: "--NAME VALUE" on the command line, else the
// environment variable, else the default; a value that is no positive number
// leaves the default.
double NumberArgument(int argc, char** argv, const char* name, const char* environment,
                      double otherwise);
// Whether "--NAME" stands on the command line.
bool FlagArgument(int argc, char** argv, const char* name);

}  // namespace viv::bench
