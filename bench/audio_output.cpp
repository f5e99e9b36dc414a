// The sound output on SDL's disk driver (real-time paced, written to a file):
// how far the music clock drifts from the frames the device played over a
// minute, the processor time that streaming rings costs per second of sound
// (refills and the device callback together), and the processor share of a
// paused music player.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/output/sdl_wave_out.h"
#include "audio/player/viv_music_player.h"
#include "container/file_accessor.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"

namespace {

using namespace viv;
using namespace std::chrono_literals;

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

void UseDiskDriver() {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

// Clock against the device's own played frames.
void BM_ClockDrift(benchmark::State& state) {
  UseDiskDriver();
  const double seconds = double(state.range(0));
  for (auto _ : state) {
    auto device = MakeRef<TSdlWaveOutDevice>(kMixingPcm);
    if (!device->DeviceOK()) {
      state.SkipWithError("no device");
      return;
    }
    TRef<TTimerChannel> timer = device->CreateTimer();
    auto* channel = static_cast<TSdlTimerChannel*>(timer.Get());
    timer->StartTimer();
    while (timer->GetTimerTime() <= 0) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(1s);
    double startGap = timer->GetTimerTime() - channel->HeardMs();
    double worst = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      double gap = timer->GetTimerTime() - channel->HeardMs() - startGap;
      worst = std::max(worst, std::abs(gap));
    }
    double endGap = timer->GetTimerTime() - channel->HeardMs() - startGap;
    timer->StopTimer();
    state.counters["drift_ms_per_min"] = endGap * 60 / seconds;
    state.counters["worst_gap_ms"] = worst;
  }
}
BENCHMARK(BM_ClockDrift)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

class TTone : public TWaveOutSource {
 public:
  void FirstFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override { Write(data, bytes); }
  void Fill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override { Write(data, bytes); }
  void StopFill(TWaveOutBuffer&, uint8_t*, size_t) override {}

 private:
  void Write(uint8_t* data, size_t bytes) {
    auto* samples = reinterpret_cast<int16_t*>(data);
    for (size_t i = 0; i < bytes / 2; ++i) samples[i] = int16_t((fPhase++ % 100) * 300 - 15000);
  }
  uint64_t fPhase = 0;
};

// Processor time per second of sound for `rings` rings playing at once.
void BM_StreamingCost(benchmark::State& state) {
  UseDiskDriver();
  const int rings = int(state.range(0));
  for (auto _ : state) {
    auto device = MakeRef<TSdlWaveOutDevice>(kMixingPcm);
    std::vector<TTone> tones(static_cast<size_t>(rings));
    std::vector<TRef<TWaveOutBuffer>> buffers;
    for (auto& tone : tones) buffers.push_back(device->CreateBuffer(kMixingPcm, &tone));
    double cpu = ProcessCpuMs();
    for (auto& buffer : buffers) buffer->StartBuffer();
    std::this_thread::sleep_for(5s);
    double played = buffers.front()->PlayedTime();
    for (auto& buffer : buffers) buffer->Close();
    state.counters["cpu_ms_per_s"] = (ProcessCpuMs() - cpu) / (played / 1000);
  }
}
BENCHMARK(BM_StreamingCost)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

// A paused player of a show without sound files: its 5 ms loop, the loader's
// 10 ms loop, the clock's sync steps and the device callback.
void BM_PausedPlayerCpu(benchmark::State& state) {
  UseDiskDriver();
  for (auto _ : state) {
    auto project = MakeRef<TIniFile>();
    project->LoadFromText(
        "[Main]\nopt_syncmode=1\n[Times]\nopt_slidescount=1\nopt_synchpos1=60000\n");
    auto source = MakeRef<TVivSource>(NewDiskAccessor("/tmp"), std::move(project));
    auto player = MakeRef<TVivMusicPlayer>(source);
    player->StartThreads();
    player->SetTime(TVivMusicPlayer::kNoLimit, 0);
    std::this_thread::sleep_for(500ms);
    double cpu = ProcessCpuMs();
    auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);
    double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    state.counters["cpu_percent_of_a_core"] = (ProcessCpuMs() - cpu) / wall * 100;
  }
}
BENCHMARK(BM_PausedPlayerCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
