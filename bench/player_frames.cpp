// Frame times of the player in a real window: a 20-slide 1920 x 1080 show
// with transitions played on the real clock for a minute (--seconds N), every
// frame shown noted by the engine's frame observer. Every frame of this show
// changes (the pictures zoom slowly), so each interval between two frames is
// one the display waited for; an interval longer than 1.5 refreshes of a
// 60 Hz display is a dropped frame. The pictures are 1920 x 1080 unless
// --picture-width W --picture-height H say otherwise (4000 x 3000 for
// 12-megapixel photographs); --no-captions leaves the slides' captions out,
// so that each slide is its photo alone. Within the transitions the intervals are given
// by family too, and beside the dissolve and circle ones FFmpeg's xfade makes
// the same transitions between two of the same pictures scaled to 1080p, in
// the same run.
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "player_bench.h"

using namespace viv;
using namespace viv::bench;

namespace {

constexpr int kSlides = 20;
constexpr int kSlideMs = 3000;
constexpr int kTransitionMs = 1000;
constexpr double kRefreshMs = 1000.0 / 60;
constexpr double kDroppedAbove = 1.5 * kRefreshMs;

// The slide whose incoming transition the show time lies in, or -1.
int64_t TransitionAt(const TSlideTimeline& timeline, double time) {
  int32_t at = timeline.FindSlideAtTime(time);
  for (int64_t index : {int64_t{at}, int64_t{at} + 1}) {
    if (index < 0) continue;
    TSlideInfo info = timeline.SlideInfo(index);
    if (info.InEffectTime > 0 && info.StartTime <= time &&
        time < info.StartTime + info.InEffectTime)
      return index;
  }
  return -1;
}

// The families measured beside xfade, with xfade's nearest transition.
struct TPeerTransition {
  const char* Family;
  const char* Xfade;
};
constexpr TPeerTransition kPeers[] = {{"dissolve", "fade"}, {"circle", "circleopen"}};

void PrintIntervals(const std::string& name, const std::vector<double>& intervals) {
  TSummary s = Summarise(intervals);
  size_t dropped = 0;
  for (double interval : intervals) dropped += interval > kDroppedAbove ? 1 : 0;
  PrintResult(name + ".intervals", static_cast<double>(s.Count), "count");
  PrintResult(name + ".interval_median", s.Median, "ms");
  char aim[32];
  std::snprintf(aim, sizeof aim, "<= %.1f", kRefreshMs);
  PrintResult(name + ".interval_mean", s.Mean, "ms", aim, s.Count > 0 && s.Mean <= kRefreshMs);
  PrintResult(name + ".interval_p95", s.P95, "ms", aim, s.Count > 0 && s.P95 <= kRefreshMs);
  std::snprintf(aim, sizeof aim, "<= %.1f", kDroppedAbove);
  PrintResult(name + ".interval_max", s.Max, "ms", aim, s.Count > 0 && s.Max <= kDroppedAbove);
  PrintResult(name + ".dropped_frames", static_cast<double>(dropped), "frames", "0",
              s.Count > 0 && dropped == 0);
  PrintResult(name + ".dropped_share",
              s.Count ? 100.0 * static_cast<double>(dropped) / static_cast<double>(s.Count) : 0,
              "%");
}

int Run(int argc, char** argv) {
  double seconds = NumberArgument(argc, argv, "seconds", nullptr, 60);
  PrintNote("player frames: " + std::to_string(kSlides) + " slides of 1920 x 1080, " +
            std::to_string(kSlideMs) + " ms each with " + std::to_string(kTransitionMs) +
            " ms transitions, played for " + std::to_string(static_cast<int>(seconds)) +
            " s on the real clock (--seconds N)");
  PrintNote("machine at start: " + MachineLine());
  TTempFolder folder;
  auto pictureWidth =
      static_cast<int32_t>(NumberArgument(argc, argv, "picture-width", nullptr, 1920));
  auto pictureHeight =
      static_cast<int32_t>(NumberArgument(argc, argv, "picture-height", nullptr, 1080));
  bool captions = !FlagArgument(argc, argv, "no-captions");
  PrintNote("pictures " + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) +
            (captions ? ", with captions" : ", without captions"));
  TGeneratedShow show =
      GenerateShow(kSlides, kSlideMs, kTransitionMs, 4, pictureWidth, pictureHeight, captions);
  std::string path = WriteShowPackage(folder.Path(), show.Project, show.Files);
  // The peer's two pictures: those the first two slides show.
  const std::string peerA = folder.Path() + "/peer-a.jpg", peerB = folder.Path() + "/peer-b.jpg";
  WriteFile(peerA, show.Files[0].Bytes);
  WriteFile(peerB, show.Files[1].Bytes);
  show = {};

  TPlayerWindow window(path);
  if (!window.WaitForFirstFrame()) return 1;

  size_t before = window.Frames().size();
  double cpuBefore = CpuSeconds();
  auto started = TClock::now();
  window.Form().SetPause(false);
  window.RunFor(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
  double wall = std::chrono::duration<double>(TClock::now() - started).count();
  double cpu = CpuSeconds() - cpuBefore;
  window.Form().SetPause(true);
  std::vector<TFrameMark> frames = window.Frames();
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(before));

  const TSlideTimeline& timeline = window.Form().Source()->Timeline();
  std::vector<double> all, transitions, between;
  std::map<std::string, std::vector<double>> families;
  const std::vector<std::string>& names = TransitionNames();
  for (size_t i = 1; i < frames.size(); ++i) {
    double interval =
        std::chrono::duration<double, std::milli>(frames[i].At - frames[i - 1].At).count();
    all.push_back(interval);
    int64_t slide = TransitionAt(timeline, frames[i].ShowTime);
    bool inTransition = slide >= 0 && TransitionAt(timeline, frames[i - 1].ShowTime) == slide;
    (inTransition ? transitions : between).push_back(interval);
    if (inTransition)
      families[names[static_cast<size_t>(slide) % names.size()]].push_back(interval);
  }
  double shown = frames.empty() ? 0 : frames.back().ShowTime - frames.front().ShowTime;

  PrintResult("player_frames.wall_time", wall, "s");
  PrintResult("player_frames.show_time_played", shown / 1000, "s");
  PrintResult("player_frames.frames_drawn", static_cast<double>(frames.size()), "frames");
  PrintResult("player_frames.frames_per_second", wall > 0 ? frames.size() / wall : 0, "1/s",
              ">= 60", wall > 0 && frames.size() / wall >= 59.5);
  PrintResult("player_frames.cpu_per_wall_second", wall > 0 ? cpu / wall : 0, "s/s");
  PrintIntervals("player_frames.all", all);
  PrintIntervals("player_frames.in_transitions", transitions);
  PrintIntervals("player_frames.between_transitions", between);
  for (const auto& [family, intervals] : families)
    PrintIntervals("player_frames.family." + family, intervals);
  for (const TPeerTransition& peer : kPeers) {
    TPeerFrameTime xfade = XfadeFrameTime(peerA, peerB, peer.Xfade);
    std::string name = std::string("player_frames.peer.xfade_") + peer.Xfade;
    PrintResult(name + ".frame_wall", xfade.WallMs, "ms");
    PrintResult(name + ".frame_cpu", xfade.CpuMs, "ms");
    TSummary ours = Summarise(families[peer.Family]);
    if (ours.Count > 0 && xfade.WallMs > 0)
      PrintResult(std::string("player_frames.family.") + peer.Family + ".median_vs_xfade",
                  ours.Median / xfade.WallMs, "ratio", "<= 1", ours.Median <= xfade.WallMs);
  }
  PrintNote("machine at end: " + MachineLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunPlayerBench("bench_player_frames", argc, argv, &Run); }
