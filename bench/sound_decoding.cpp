// Sound decoding beside the programs that do the same work (mpg123 for MP3,
// oggdec for Ogg Vorbis) on the same file, and the PCM resampler.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/local_buffer.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/decoders/pcm_resampler.h"
#include "base/stream.h"

extern char** environ;

namespace {

using namespace viv;

constexpr int kSeconds = 30;

std::string Scratch() { return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

std::string ScratchFile(const std::string& name) {
  return Scratch() + "/viv-bench-" + std::to_string(::getpid()) + "-" + name;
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

// A 30-second stereo sweep, made once per run with sox, then encoded.
const std::string& SweepWave() {
  static const std::string path = [] {
    std::string p = ScratchFile("sweep.wav");
    Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", p, "synth", std::to_string(kSeconds),
         "sine", "200-4000", "gain", "-6"});
    return p;
  }();
  return path;
}

const std::string& Mp3File() {
  static const std::string path = [] {
    std::string p = ScratchFile("sweep.mp3");
    Run({"lame", "--quiet", "-b", "128", SweepWave(), p});
    return p;
  }();
  return path;
}

const std::string& OggFile() {
  static const std::string path = [] {
    std::string p = ScratchFile("sweep.ogg");
    Run({"oggenc", "--quiet", "-q", "4", "-o", p, SweepWave()});
    return p;
  }();
  return path;
}

// Decodes the whole file in its own format, as the peer programs do.
size_t DecodeFile(const std::string& bytes, const char* name) {
  auto stream = MakeRef<TMemoryStream>(bytes);
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, name);
  TRef<TWavConverter> converter = OpenConverter(stream, info);
  if (!converter) return 0;
  size_t total = 0;
  constexpr size_t kPiece = 65536;
  while (converter->Read(kPiece)) {
    total += kPiece;
    converter->Output().Drop(kPiece);
  }
  return total;
}

// Ours is timed; the peer runs beside it with the clock paused and writes a
// WAVE file into memory (/dev/shm). The counter vs_PEER is our time over
// the peer's (1.10 = 10 % slower); the peer's includes starting its process.
void Compare(benchmark::State& state, const std::string& file, const char* name,
             std::vector<std::string> peer, const char* counter) {
  std::string bytes = ReadFileBytes(file);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(DecodeFile(bytes, name));
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    theirs += Run(peer);
    state.ResumeTiming();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()) / ours);
  if (theirs > 0)
    state.counters[counter] = ours / theirs;
  else
    state.SetLabel(std::string(peer[0]) + " not found");
}

void BM_Mp3Decoding(benchmark::State& state) {
  std::string out = ScratchFile("mpg123.wav");
  Compare(state, Mp3File(), "sweep.mp3", {"mpg123", "-q", "-w", out, Mp3File()}, "vs_mpg123");
  ::unlink(out.c_str());
}
BENCHMARK(BM_Mp3Decoding)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OggDecoding(benchmark::State& state) {
  std::string out = ScratchFile("oggdec.wav");
  Compare(state, OggFile(), "sweep.ogg", {"oggdec", "-Q", "-o", out, OggFile()}, "vs_oggdec");
  ::unlink(out.c_str());
}
BENCHMARK(BM_OggDecoding)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resample22050MonoTo44100Stereo(benchmark::State& state) {
  constexpr size_t kFrames = 22050;
  std::vector<uint8_t> input(kFrames * 2);
  for (size_t i = 0; i < kFrames; ++i) {
    auto v = static_cast<uint16_t>(static_cast<int16_t>((i * 1237) % 20000 - 10000));
    input[2 * i] = static_cast<uint8_t>(v & 0xFF);
    input[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  TPcmResampler resampler(MakePcmFormat(1, 22050, 16), MixingFormat());
  TLocalBuffer output(MixingFormat());
  for (auto _ : state) {
    output.Clear();
    resampler.Convert(input.data(), input.size(), output);
    benchmark::DoNotOptimize(output.Data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFrames));
  state.SetLabel("input frames per second");
}
BENCHMARK(BM_Resample22050MonoTo44100Stereo);

// The generated files go when the program ends.
struct TCleanup {
  ~TCleanup() {
    for (const char* name : {"sweep.wav", "sweep.mp3", "sweep.ogg"}) {
      ::unlink(ScratchFile(name).c_str());
    }
  }
} gCleanup;

}  // namespace
