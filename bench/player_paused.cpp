// A paused show in the player's window: the frame benchmark's show opened and
// left paused for 10 s (--seconds N) with the window's event loop running as
// the player's does. Reports the CPU time the whole process used per second
// of wall time, how often its threads woke up (voluntary context switches), and
// the frames drawn after the first: with nothing changing, nothing should be
// drawn.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "player_bench.h"

using namespace viv;
using namespace viv::bench;

namespace {

constexpr int kSlides = 20;
constexpr int kSlideMs = 3000;
constexpr int kTransitionMs = 1000;
// "Almost no CPU": a two-hundredth of one core, and few wake-ups.
constexpr double kCpuAim = 0.005;
constexpr double kWakeUpAim = 50;  // a second, all threads together
// Threads named in the note of who woke most.
constexpr size_t kBusiestThreads = 6;
// The slides after the first are still being made when the first frame is
// shown; the quiet part is measured from here on.
constexpr double kSettleSeconds = 2;

int Run(int argc, char** argv) {
  double seconds = NumberArgument(argc, argv, "seconds", nullptr, 10);
  PrintNote("player paused: the " + std::to_string(kSlides) +
            "-slide 1920 x 1080 show opened paused, watched for " +
            std::to_string(static_cast<int>(seconds)) + " s (--seconds N)");
  PrintNote("machine at start: " + MachineLine());
  TTempFolder folder;
  TGeneratedShow show = GenerateShow(kSlides, kSlideMs, kTransitionMs, 4, 1920, 1080);
  std::string path = WriteShowPackage(folder.Path(), show.Project, show.Files);
  show = {};

  TPlayerWindow window(path);
  if (!window.WaitForFirstFrame()) return 1;

  size_t first = window.Engine().FramesDrawn();
  double cpuStart = CpuSeconds();
  auto started = TClock::now();
  std::optional<double> cpuSettled, wakeUpsSettled;
  std::vector<TThreadWakeUps> threadsSettled;
  std::optional<size_t> framesSettled;
  std::optional<TClock::time_point> settledAt;
  auto settle = std::chrono::milliseconds(static_cast<int64_t>(kSettleSeconds * 1000));
  window.RunFor(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)), [&] {
    if (!settledAt && TClock::now() - started >= settle) {
      settledAt = TClock::now();
      cpuSettled = CpuSeconds();
      wakeUpsSettled = WakeUps();
      threadsSettled = ThreadWakeUps();
      framesSettled = window.Engine().FramesDrawn();
    }
  });
  auto ended = TClock::now();
  double cpu = CpuSeconds();
  double wakeUps = WakeUps();
  std::vector<TThreadWakeUps> threads = ThreadWakeUps();
  size_t frames = window.Engine().FramesDrawn();
  double wall = std::chrono::duration<double>(ended - started).count();

  PrintResult("player_paused.wall_time", wall, "s");
  PrintResult("player_paused.paused", window.Form().Viewer()->Paused() ? 1 : 0, "yes=1");
  PrintResult("player_paused.frames_before_watching", static_cast<double>(first), "frames");
  PrintResult("player_paused.frames_after_first", static_cast<double>(frames - first), "frames",
              "0", frames == first);
  char aim[32];
  std::snprintf(aim, sizeof aim, "<= %.3f", kCpuAim);
  double perSecond = wall > 0 ? (cpu - cpuStart) / wall : 0;
  PrintResult("player_paused.cpu_per_wall_second", perSecond, "s/s", aim, perSecond <= kCpuAim);
  if (settledAt && cpuSettled && framesSettled) {
    double quietWall = std::chrono::duration<double>(ended - *settledAt).count();
    double quiet = quietWall > 0 ? (cpu - *cpuSettled) / quietWall : 0;
    PrintResult("player_paused.settled.cpu_per_wall_second", quiet, "s/s", aim, quiet <= kCpuAim);
    double wakeRate = quietWall > 0 ? (wakeUps - *wakeUpsSettled) / quietWall : 0;
    char wakeAim[32];
    std::snprintf(wakeAim, sizeof wakeAim, "<= %.0f", kWakeUpAim);
    PrintResult("player_paused.settled.wake_ups_per_second", wakeRate, "1/s", wakeAim,
                wakeRate <= kWakeUpAim);
    // Who woke: each thread's wake-ups a second over the same time.
    std::vector<std::pair<double, int>> busiest;
    for (const TThreadWakeUps& thread : threads) {
      double before = 0;
      for (const TThreadWakeUps& old : threadsSettled)
        if (old.Id == thread.Id) before = old.Count;
      busiest.push_back({(thread.Count - before) / quietWall, thread.Id});
    }
    std::sort(busiest.rbegin(), busiest.rend());
    std::string who =
        std::to_string(threads.size()) + " threads; wake-ups a second, busiest first:";
    for (size_t i = 0; i < busiest.size() && i < kBusiestThreads; ++i) {
      char part[48];
      std::snprintf(part, sizeof part, " %.1f", busiest[i].first);
      who += part;
    }
    PrintNote(who);
    PrintResult("player_paused.settled.frames_drawn", static_cast<double>(frames - *framesSettled),
                "frames", "0", frames == *framesSettled);
  }
  // When the later frames came, from the first frame on.
  std::vector<TFrameMark> marks = window.Frames();
  if (marks.size() > 1) {
    std::string when = "frames after the first at";
    for (size_t i = 1; i < marks.size() && i <= 10; ++i)
      when += " +" +
              std::to_string(
                  std::chrono::duration_cast<std::chrono::milliseconds>(marks[i].At - marks[0].At)
                      .count()) +
              " ms";
    PrintNote(when);
  }
  PrintNote("machine at end: " + MachineLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunPlayerBench("bench_player_paused", argc, argv, &Run); }
