// Video frames decoded by the FFmpeg frame source, in order and by seeking,
// beside `ffmpeg -i same.mp4 -f null -` on the same 1080p H.264 file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/stream.h"
#include "video/sources/win_video_source.h"

extern char** environ;

namespace {

using namespace viv;

constexpr int kSeconds = 10;
constexpr int kFramesPerSecond = 25;

std::string ScratchFile(const std::string& name) {
  std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return folder + "/viv-bench-" + std::to_string(::getpid()) + "-" + name;
}

// Seconds the program took; 0 when it could not run.
double Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : 0;
}

// Ten seconds of 1080p H.264 (a key frame every 2 s), made once per run.
const std::string& VideoFile() {
  static const std::string path = [] {
    std::string p = ScratchFile("clip.mp4");
    Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=s=1920x1080:r=25:d=" + std::to_string(kSeconds), "-c:v", "libx264", "-preset",
         "veryfast", "-g", "50", "-pix_fmt", "yuv420p", p});
    return p;
  }();
  return path;
}

TRef<TWinVideoSource> OpenClip() {
  return TWinVideoSource::Open(TFileStream::Open(VideoFile(), TFileMode::Read), "clip.mp4");
}

// Every frame in order into a planar container. The counter vs_ffmpeg is our
// time over ffmpeg's (1.10 = 10 % slower); ffmpeg's includes starting it.
void BM_DecodeInOrder1080p(benchmark::State& state) {
  double ours = 0, theirs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto source = OpenClip();
    if (!source) {
      state.SkipWithError("the clip does not open");
      return;
    }
    TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
    for (int64_t n = 0; n < source->FrameCount(); ++n) source->GetFrame(n, image);
    frames += source->FrameCount();
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    theirs += Run({"ffmpeg", "-loglevel", "error", "-i", VideoFile(), "-f", "null", "-"});
    state.ResumeTiming();
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames) / ours);
  if (theirs > 0)
    state.counters["vs_ffmpeg"] = ours / theirs;
  else
    state.SetLabel("ffmpeg not found");
}
BENCHMARK(BM_DecodeInOrder1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Frames one second apart, backwards: each a seek to the key frame before
// and decoding on from there.
void BM_SeekBackwards1080p(benchmark::State& state) {
  auto source = OpenClip();
  if (!source) {
    state.SkipWithError("the clip does not open");
    return;
  }
  TYUVImage image(source->Width(), source->Height(), TYUVImage::TWants::Planes);
  int64_t seeks = 0;
  for (auto _ : state) {
    for (int64_t n = source->FrameCount() - 1; n >= 0; n -= kFramesPerSecond) {
      source->GetFrame(n, image);
      ++seeks;
    }
  }
  state.SetItemsProcessed(seeks);
  state.SetLabel("seeks per second");
}
BENCHMARK(BM_SeekBackwards1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

struct TCleanup {
  ~TCleanup() { ::unlink(ScratchFile("clip.mp4").c_str()); }
} gCleanup;

}  // namespace
