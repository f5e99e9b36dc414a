// Resident memory of the player in a real window playing a 300-slide show of
// 12-megapixel JPEG pictures (three 4000 x 3000 pictures made at the start,
// taken in turn), 300 ms a slide on the real clock, so that a run passes
// many slides. VmRSS is sampled every second: the peak, and the growth from
// minute 1 to the end of the run. The resident size swings by a tenth and
// more as slides come and go, so each end of the growth is a mean over a
// window of samples: the minute from 60 s on, and the last minute (windows
// shorter than a minute when the run is shorter than three minutes).
// Beside it, feh's peak on one of the pictures, shown full screen.
// Duration: --minutes M, else VIV_BENCH_MEMORY_MINUTES, else 10. Pictures:
// --pictures N distinct files (default 3); with 3 every picture comes back
// while the slide that showed it last may still hold it, with more each
// slide's picture is its own, as in most shows.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "player_bench.h"

using namespace viv;
using namespace viv::bench;

namespace {

constexpr int kSlides = 300;
constexpr int kSlideMs = 300;
constexpr int kTransitionMs = 100;
constexpr int kDefaultPictures = 3;
constexpr int32_t kPictureWidth = 4000, kPictureHeight = 3000;
constexpr double kPeakAimMB = 400;
constexpr double kGrowthAimPercent = 1;
constexpr size_t kBaselineSample = 59;  // the sample at 60 s
constexpr size_t kWindow = 60;          // samples in a mean at most
constexpr size_t kShortestWindow = 10;

double Mean(std::vector<double>::const_iterator begin, std::vector<double>::const_iterator end) {
  double total = 0;
  for (auto it = begin; it != end; ++it) total += *it;
  return begin == end ? 0 : total / static_cast<double>(end - begin);
}

// The peak resident size of feh showing one of the pictures full screen for
// a few seconds (MB); 0 when it did not run.
double FehPeakMegabytes(const std::string& picture) {
  constexpr auto kShown = std::chrono::seconds(3);
  pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execl("/usr/bin/feh", "feh", "--fullscreen", "--auto-zoom", picture.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(kShown);
  ::kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
}

int Run(int argc, char** argv) {
  double minutes = NumberArgument(argc, argv, "minutes", "VIV_BENCH_MEMORY_MINUTES", 10);
  const int pictures = static_cast<int>(
      std::min<double>(NumberArgument(argc, argv, "pictures", nullptr, kDefaultPictures), kSlides));
  char header[200];
  std::snprintf(header, sizeof header,
                "player memory: %d slides of %d x %d JPEG pictures (%d files), %d ms each, "
                "played for %.2f min on the real clock",
                kSlides, kPictureWidth, kPictureHeight, pictures, kSlideMs, minutes);
  PrintNote(header);
  PrintNote("duration: --minutes M or VIV_BENCH_MEMORY_MINUTES (default 10)");
  PrintNote("machine at start: " + MachineLine());
  double beforeShow = ResidentMegabytes();

  TTempFolder folder;
  std::string path;
  {
    TGeneratedShow show =
        GenerateShow(kSlides, kSlideMs, kTransitionMs, pictures, kPictureWidth, kPictureHeight);
    size_t bytes = 0;
    for (const auto& file : show.Files) bytes += file.Bytes.size();
    path = WriteShowPackage(folder.Path(), show.Project, show.Files);
    WriteFile(folder.Path() + "/photo.jpg", show.Files.front().Bytes);
    PrintNote("pictures: " + std::to_string(bytes / 1024) + " KiB of JPEG in the package");
  }

  TPlayerWindow window(path, false);
  if (!window.WaitForFirstFrame()) return 1;
  double atFirstFrame = ResidentMegabytes();
  std::optional<TFrameMark> startFrame = window.LatestFrame();

  const auto duration = std::chrono::milliseconds(static_cast<int64_t>(minutes * 60000));
  std::vector<double> samples;  // one a second from the start of playing
  samples.reserve(static_cast<size_t>(minutes * 60) + 2);
  double peak = atFirstFrame;
  auto started = TClock::now();
  auto nextSample = started + std::chrono::seconds(1);
  window.Form().SetPause(false);
  window.RunFor(duration, [&] {
    auto now = TClock::now();
    if (now < nextSample) return;
    nextSample += std::chrono::seconds(1);
    double rss = ResidentMegabytes();
    samples.push_back(rss);
    peak = std::max(peak, rss);
    if (samples.size() % 60 == 0) {
      char line[160];
      std::snprintf(line, sizeof line, "%3zu s: resident %.1f MB, peak %.1f MB, %zu frames",
                    samples.size(), rss, peak, window.FrameCount());
      PrintNote(line);
    }
  });
  double wall = std::chrono::duration<double>(TClock::now() - started).count();
  window.Form().SetPause(true);

  const TSlideTimeline& timeline = window.Form().Source()->Timeline();
  std::optional<TFrameMark> endFrame = window.LatestFrame();
  double slidesPassed = 0;
  if (startFrame && endFrame)
    slidesPassed = timeline.FindSlideAtTime(endFrame->ShowTime) -
                   std::max(timeline.FindSlideAtTime(startFrame->ShowTime), 0);

  PrintResult("player_memory.minutes_played", wall / 60, "min");
  PrintResult("player_memory.slides_passed", slidesPassed, "slides");
  PrintResult("player_memory.slides_at_full_speed", wall * 1000 / kSlideMs, "slides");
  PrintResult("player_memory.frames_drawn", static_cast<double>(window.FrameCount()), "frames");
  PrintResult("player_memory.resident_before_show", beforeShow, "MB");
  PrintResult("player_memory.resident_at_first_frame", atFirstFrame, "MB");
  char aim[32];
  std::snprintf(aim, sizeof aim, "<= %.0f", kPeakAimMB);
  PrintResult("player_memory.resident_peak", peak, "MB", aim, peak <= kPeakAimMB);
  size_t after = samples.size() > kBaselineSample ? samples.size() - kBaselineSample : 0;
  size_t span = std::min(kWindow, after / 2);
  if (span >= kShortestWindow) {
    auto from = samples.begin() + static_cast<std::ptrdiff_t>(kBaselineSample);
    auto last = samples.end() - static_cast<std::ptrdiff_t>(span);
    double baseline = Mean(from, from + static_cast<std::ptrdiff_t>(span));
    double end = Mean(last, samples.end());
    double growth = baseline > 0 ? (end - baseline) / baseline * 100 : 0;
    auto [low, high] = std::minmax_element(from, samples.end());
    PrintNote("growth: mean of " + std::to_string(span) +
              " samples from 60 s on, and of the last " + std::to_string(span));
    PrintResult("player_memory.resident_minute_1", baseline, "MB");
    PrintResult("player_memory.resident_end", end, "MB");
    PrintResult("player_memory.resident_lowest_after_minute_1", *low, "MB");
    PrintResult("player_memory.resident_highest_after_minute_1", *high, "MB");
    std::snprintf(aim, sizeof aim, "< %.0f", kGrowthAimPercent);
    PrintResult("player_memory.growth_minute_1_to_end", growth, "%", aim,
                growth < kGrowthAimPercent);
  } else {
    PrintNote("growth from minute 1 to the end: the run is too short (it needs 80 s at least)");
  }
  double peer = FehPeakMegabytes(folder.Path() + "/photo.jpg");
  if (peer > 0)
    PrintResult("player_memory.feh_peak_one_picture", peer, "MB");
  else
    PrintNote("feh did not run");
  PrintNote("machine at end: " + MachineLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunPlayerBench("bench_player_memory", argc, argv, &Run); }
