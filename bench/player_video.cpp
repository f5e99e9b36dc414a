// A 1080p H.264 video on a slide in the player's window, on the real clock:
// frames drawn per second and dropped ones (an interval longer than 1.5
// refreshes of a 60 Hz display). Beside it, in the same run, FFmpeg decodes
// the same file (ffmpeg -i same.mp4 -f null -): its frames per second is what
// the decoder alone can do on this machine. The video is made by ffmpeg
// (testsrc2, 25 frames a second, --seconds N long, 20 by default). Beside the
// frames drawn, what each frame cost on its way: pictures the decoder made,
// frames put into containers by the extractor, planes written to textures.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/media/media_video.h"
#include "player_bench.h"
#include "render/drawer/video_frame.h"
#include "video/extractor/video_extractor.h"

using namespace viv;
using namespace viv::bench;

namespace {

// At 60 Hz one refresh is about 16.67 ms, so the dropped threshold comes to 25 ms: an interval of
// 33 ms counts as dropped, one of 17 ms does not.
constexpr double kRefreshMs = 1000.0 / 60;
constexpr double kDroppedAbove = 1.5 * kRefreshMs;
constexpr int kFps = 25;

// Times in seconds from ffmpeg's -benchmark line; both stay -1 when ffmpeg did not start, printed
// no such line, or exited with a failure.
struct TPeerDecode {
  double WallS = -1, CpuS = -1;
};

// Runs ffmpeg and reads its -benchmark line; -1 when it did not run.
TPeerDecode RunFfmpeg(const std::string& arguments) {
  // Stderr is merged into the pipe because ffmpeg prints its -benchmark summary there.
  std::string command = "ffmpeg -hide_banner -nostdin -benchmark " + arguments + " 2>&1";
  TPeerDecode result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    // A line such as "bench: utime=1.2s stime=0.1s rtime=0.8s" gives CpuS 1.3 and WallS 0.8; the
    // +6 skips each six-character key, and std::stod stops at the trailing "s". If several lines
    // match, the last one wins.
    auto user = text.find("utime="), system = text.find("stime="), real = text.find("rtime=");
    if (user == std::string::npos || system == std::string::npos || real == std::string::npos)
      continue;
    result.CpuS = std::stod(text.substr(user + 6)) + std::stod(text.substr(system + 6));
    result.WallS = std::stod(text.substr(real + 6));
  }
  int status = pclose(pipe);
  // A failed exit discards any times read, so callers can test WallS < 0 as failure.
  if (status != 0) result = {};
  return result;
}

int Run(int argc, char** argv) {
  double seconds = NumberArgument(argc, argv, "seconds", nullptr, 20);
  PrintNote("player video: a 1920 x 1080 H.264 video at " + std::to_string(kFps) +
            " frames a second on a 1920 x 1080 slide, played for " +
            std::to_string(static_cast<int>(seconds)) + " s on the real clock (--seconds N)");
  PrintNote("machine at start: " + MachineLine());
  TTempFolder folder;
  const std::string video = folder.Path() + "/video.mp4";
  // The video is two seconds longer than the timed run: with --seconds 20 it lasts 22 s, 550
  // frames at 25 a second, with a keyframe every 50 frames, one each 2 s.
  std::string length = std::to_string(static_cast<int>(seconds) + 2);
  if (RunFfmpeg("-y -f lavfi -i testsrc2=s=1920x1080:r=" + std::to_string(kFps) + ":d=" + length +
                " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 '" + video + "'")
          .WallS < 0) {
    PrintNote("ffmpeg could not make the video");
    return 1;
  }
  // The whole file is read into memory because WriteShowPackage takes each entry's contents as
  // bytes.
  std::string bytes;
  {
    FILE* file = std::fopen(video.c_str(), "rb");
    if (!file) return 1;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  // The slide lasts as long as the video: 22000 ms for --seconds 20, so it outlasts the timed run
  // by two seconds.
  std::string slideMs = std::to_string(static_cast<int>(seconds * 1000) + 2000);
  std::string project =
      "[Main]\nopt_scr_full=0\nopt_scr_width=1920\nopt_scr_height=1080\nopt_repeat=repeat\n"
      "[Times]\nopt_slidescount=1\nopt_synchpos1=" +
      slideMs +
      "\n[Slide1]\nobject Container:Root\nobject V:Video\nGUID=video\n"
      "FileName=Videos\\video.mp4\nDuration=" +
      slideMs + "\nend\nend\n";
  std::string path = WriteShowPackage(folder.Path(), project, {{"Videos\\video.mp4", bytes}});
  bytes.clear();

  TPlayerWindow window(path);
  // Without a first frame the player drew nothing, and the run ends with exit code 1.
  if (!window.WaitForFirstFrame()) return 1;

  // Frames drawn before playback starts are counted here and cut off below, so only frames of the
  // timed span are measured.
  size_t before = window.Frames().size();
  double cpuBefore = CpuSeconds();
  // These counters are process-wide totals, so each figure is the difference between readings
  // taken before and after the run.
  int64_t picturesBefore = TMediaVideo::PicturesDecodedInProcess();
  int64_t extractedBefore = TVivVideoExtractor::FramesDecodedInProcess();
  int64_t uploadsBefore = TVideoPlaneTexture::UploadsInProcess();
  auto started = TClock::now();
  // Playback starts only after every starting reading has been taken, and pausing comes after the
  // closing readings.
  window.Form().SetPause(false);
  window.RunFor(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
  double wall = std::chrono::duration<double>(TClock::now() - started).count();
  double cpu = CpuSeconds() - cpuBefore;
  double pictures = static_cast<double>(TMediaVideo::PicturesDecodedInProcess() - picturesBefore);
  double extracted =
      static_cast<double>(TVivVideoExtractor::FramesDecodedInProcess() - extractedBefore);
  double uploads = static_cast<double>(TVideoPlaneTexture::UploadsInProcess() - uploadsBefore);
  window.Form().SetPause(true);
  std::vector<TFrameMark> frames = window.Frames();
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(before));

  std::vector<double> intervals;
  size_t dropped = 0;
  // N frames give N-1 intervals; each interval above 25 ms adds one to dropped.
  for (size_t i = 1; i < frames.size(); ++i) {
    double interval =
        std::chrono::duration<double, std::milli>(frames[i].At - frames[i - 1].At).count();
    intervals.push_back(interval);
    dropped += interval > kDroppedAbove ? 1 : 0;
  }
  // ShowTime is in milliseconds of the show's own clock, so shown can differ from the wall time
  // measured around the run.
  double shown = frames.empty() ? 0 : frames.back().ShowTime - frames.front().ShowTime;
  TSummary s = Summarise(intervals);
  PrintResult("player_video.wall_time", wall, "s");
  PrintResult("player_video.show_time_played", shown / 1000, "s");
  PrintResult("player_video.frames_drawn", static_cast<double>(frames.size()), "frames");
  // The check passes at 25 frames a second or more: 500 frames in 20.1 s is 24.9 and fails.
  PrintResult("player_video.frames_per_second", wall > 0 ? frames.size() / wall : 0, "1/s",
              ">= " + std::to_string(kFps), wall > 0 && frames.size() / wall >= kFps);
  PrintResult("player_video.interval_median", s.Median, "ms");
  PrintResult("player_video.interval_p95", s.P95, "ms");
  PrintResult("player_video.interval_max", s.Max, "ms");
  PrintResult("player_video.dropped_frames", static_cast<double>(dropped), "frames");
  PrintResult("player_video.cpu_per_wall_second", wall > 0 ? cpu / wall : 0, "s/s");
  PrintResult("player_video.cpu_per_frame_drawn", frames.empty() ? 0 : cpu * 1000 / frames.size(),
              "ms");
  // The frames the video holds for the show time played: 19.96 s shown at 25 a second is 499
  // frames due, set beside pictures decoded, frames extracted and planes uploaded.
  PrintResult("player_video.video_frames_due", shown / 1000 * kFps, "frames");
  PrintResult("player_video.pictures_decoded", pictures, "frames");
  PrintResult("player_video.frames_into_containers", extracted, "frames");
  PrintResult("player_video.planes_uploaded", uploads, "planes");

  // ffmpeg decodes the same file to the null muxer after playback has paused, so the two do not
  // run at the same time.
  TPeerDecode peer = RunFfmpeg("-i '" + video + "' -f null -");
  // Counts the frames of the made video: for --seconds 20, 22 s times 25 is 550 frames.
  double videoFrames = (seconds + 2) * kFps;
  if (peer.WallS > 0) {
    PrintResult("player_video.peer.ffmpeg_decode_fps", videoFrames / peer.WallS, "1/s");
    PrintResult("player_video.peer.ffmpeg_decode_cpu_per_frame", peer.CpuS * 1000 / videoFrames,
                "ms");
    // Decoding speed over playback speed: 550 frames in 1.1 s is 500 frames a second, a factor of
    // 20.
    PrintResult("player_video.peer.realtime_factor", videoFrames / peer.WallS / kFps, "ratio");
  }
  PrintNote("machine at end: " + MachineLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunPlayerBench("bench_player_video", argc, argv, &Run); }
