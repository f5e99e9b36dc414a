// Mixing a composite description of 8 overlapping items, each with a fade
// envelope and a free envelope, under a main envelope: once from MP3 files
// (decoding included) and once from PCM WAV files (the mixing alone). The
// counter "x_realtime" is seconds of sound made per second of work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/mixing/composite_converter.h"
#include "audio/mixing/mixing_format.h"
#include "audio/music/composite_params.h"
#include "base/stream.h"

namespace {

using namespace viv;
namespace fs = std::filesystem;

// Eight items of 20 s, each starting 500 ms after the one before.
constexpr int kItems = 8;
constexpr int kItemMs = 20000;
constexpr int kStaggerMs = 500;
// Each tone file lasts 25 s, longer than the 20 s an item plays.
constexpr int kFileSeconds = 25;

// Appends the low `bytes` bytes of value, least significant first: 0x1234 with bytes 2 gives 0x34
// then 0x12.
void Le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A stereo tone of the given pitch, 44100 Hz, 16-bit.
std::string Tone(double hz) {
  // 44100 × 25 = 1,102,500 frames of 4 bytes (two 16-bit channels), so 4,410,000 data bytes.
  const uint32_t frames = 44100 * kFileSeconds;
  std::string w = "RIFF";
  // The RIFF size counts "WAVE" (4 bytes), the fmt chunk (24) and the data header (8) on top of
  // the data, hence 36.
  Le(w, 36 + frames * 4, 4);
  w += "WAVEfmt ";
  // fmt chunk of 16 bytes: format 1 (PCM), 2 channels, 44100 Hz, 176400 bytes per second (44100 ×
  // 4), 4 bytes per frame, 16 bits per sample.
  Le(w, 16, 4);
  Le(w, 1, 2);
  Le(w, 2, 2);
  Le(w, 44100, 4);
  Le(w, 176400, 4);
  Le(w, 4, 2);
  Le(w, 16, 2);
  w += "data";
  Le(w, frames * 4, 4);
  for (uint32_t f = 0; f < frames; ++f) {
    // Amplitude 8000 of 32767; the right channel is the left negated.
    const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * f / 44100.0));
    Le(w, static_cast<uint16_t>(s), 2);
    Le(w, static_cast<uint16_t>(-s), 2);
  }
  return w;
}

struct TInputs {
  fs::path Folder;
  bool HaveMp3 = true;
  // Tones are written at 220, 440, … 1760 Hz and each is encoded to MP3 by lame at 192 kbit/s; any
  // failed encode clears HaveMp3, which only the MP3 benchmark checks.
  TInputs() {
    Folder = fs::temp_directory_path() / ("viv-bench-mix-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    for (int i = 0; i < kItems; ++i) {
      const fs::path wav = Folder / ("tone" + std::to_string(i) + ".wav");
      WriteFileBytes(wav.string(), Tone(220.0 * (i + 1)));
      const std::string command = "lame --quiet -b 192 '" + wav.string() + "' '" +
                                  (Folder / ("tone" + std::to_string(i) + ".mp3")).string() + "'";
      if (std::system(command.c_str()) != 0) HaveMp3 = false;
    }
  }
  // The folder is removed when the static instance is destroyed at exit.
  ~TInputs() { fs::remove_all(Folder); }
};

// Built on first use and shared by both benchmarks, so the files are made only once.
const TInputs& Inputs() {
  static TInputs inputs;
  return inputs;
}

std::string Description(const std::string& extension) {
  TCompositeParams params;
  // 20000 + 7 × 500 = 23500 ms: the last item starts at 3500 and ends at 23500.
  params.Duration = kItemMs + (kItems - 1) * kStaggerMs;
  for (int i = 0; i < kItems; ++i) {
    auto& item =
        params.AddItem((Inputs().Folder / ("tone" + std::to_string(i) + extension)).string(),
                       i * kStaggerMs, 1000, kItemMs);
    // The first envelope rises from 0 to 1000 over the first 2000 ms and falls back to 0 over the
    // last 2000 ms.
    item.Volumes.Add() =
        TVolumeParams({{0, 0}, {2000, 1000}, {kItemMs - 2000, 1000}, {kItemMs, 0}});
    item.Volumes.Add() = TVolumeParams({{0, 600}, {5000, 1200}, {10000, 300}, {kItemMs, 800}});
  }
  // MainVolume is made present here before the envelope is added to it.
  params.MainVolume.emplace(false);
  // The main envelope falls from 1000 at the start to 400 at the end of the mix.
  params.MainVolume->Add() = TVolumeParams({{0, 1000}, {params.Duration, 400}});
  return params.SaveDescription();
}

void MixAll(benchmark::State& state, const std::string& extension) {
  if (extension == ".mp3" && !Inputs().HaveMp3) {
    state.SkipWithError("lame could not make the MP3 inputs");
    return;
  }
  const std::string description = Description(extension);
  // Each item is opened by its name as a file for reading; the second member is null.
  TSoundLoader loader{[](std::string_view name) -> TRef<TStream> {
                        return TFileStream::Open(std::string(name), TFileMode::Read);
                      },
                      nullptr};
  double seconds = 0;
  for (auto _ : state) {
    // A fresh converter each iteration, so opening (and for MP3, decoding) is timed along with
    // mixing.
    auto converter = CreateCompositeConverter(description, loader);
    if (!converter) {
      state.SkipWithError("the description did not open");
      return;
    }
    // One second of mixing bytes per Read, so each successful Read adds one second to the counter.
    const size_t chunk = kMixBytesPerSecond;
    while (converter->Read(chunk)) {
      benchmark::DoNotOptimize(converter->Output().Data());
      // Dropping what was read keeps the output buffer from growing across the mix.
      converter->Output().Drop(chunk);
      seconds += 1;
    }
    auto* composite = static_cast<TCompositeConverter*>(converter.Get());
    size_t opened = 0;
    for (const auto& item : composite->Params().Items) opened += item->IsOpen ? 1 : 0;
    // Fewer than kItems open items ends the run with an error instead of reporting a rate.
    if (opened != kItems) {
      state.SkipWithError("not every item was mixed (no decoder for the inputs?)");
      return;
    }
  }
  // kIsRate divides by elapsed time: 24 seconds of sound made in 0.5 s gives 48.
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_MixEightMp3Items(benchmark::State& state) { MixAll(state, ".mp3"); }
void BM_MixEightWavItems(benchmark::State& state) { MixAll(state, ".wav"); }

// UseRealTime makes the rate wall-clock based.
BENCHMARK(BM_MixEightMp3Items)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixEightWavItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
