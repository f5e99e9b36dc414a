// Transition frames at 1920 x 1080 off screen, one benchmark per family at
// varying progress, each frame drawn (both slides rendered, then mixed by the
// filter) and read back. Beside each, FFmpeg's xfade filter renders its
// nearest equivalent on two 1080p inputs in the same run; the counters give
// both times per frame and their ratio (ours / xfade; below 1 is faster).
// A frame without a transition is measured too: most of a frame's time is
// the drawing of the slides and the read-back, not the filter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "render/drawer/box_fill.h"
#include "render/drawer/root_item.h"
#include "render/drawer/t3d_drawer.h"
#include "render/gl/gl_engine.h"
#include "transitions/geometric/page_curl.h"
#include "transitions/geometric/sweeps.h"
#include "transitions/geometric/turns.h"
#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/moving_slides.h"
#include "transitions/masks/random_filter.h"
#include "transitions/masks/shape_masks.h"

namespace {

using namespace viv;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int kXfadeFrames = 100;  // 4 s at 25 frames per second

// A slide of a few gradient boxes.
class TGradientSlide : public TDrawItem {
 public:
  TGradientSlide(uint32_t a, uint32_t b) : fA(a), fB(b) {}
  bool IsChanged() const override { return true; }
  void Draw(TObjectDrawer& objectDrawer) override {
    auto& drawer = dynamic_cast<TDeviceDrawer&>(objectDrawer);
    drawer.DrawBox({0, 0, 0}, {kWidth, kHeight}, {kFillVertical, fA, fB, 100, 0}, {0, 1, 0},
                   {1, 0, 0});
    drawer.DrawBox({300, 200, 0}, {800, 500}, {kFillHorizontal, fB, fA, 80, 0}, {0, 1, 0},
                   {1, 0, 0});
  }

 private:
  uint32_t fA, fB;
};

// Seconds of wall time FFmpeg reports for a filter graph over two 1080p sources.
double FfmpegSeconds(const std::string& graph) {
  std::string command =
      "ffmpeg -hide_banner -nostdin -benchmark -f lavfi -i testsrc2=s=1920x1080:r=25:d=4 "
      "-f lavfi -i smptehdbars=s=1920x1080:r=25:d=4 -filter_complex '" +
      graph + "' -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[4096];
  double seconds = -1;
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    auto at = text.find("rtime=");
    if (at != std::string::npos) seconds = std::stod(text.substr(at + 6));
  }
  pclose(pipe);
  return seconds;
}

// Milliseconds per frame of xfade's transition, the sources' own cost taken off.
double XfadeMilliseconds(const std::string& transition) {
  static std::map<std::string, double> measured;
  auto found = measured.find(transition);
  if (found != measured.end()) return found->second;
  static const double sources = FfmpegSeconds("[1]nullsink;[0]null");
  double total = FfmpegSeconds("[0][1]xfade=transition=" + transition + ":duration=4:offset=0");
  double ms = total < 0 || sources < 0 ? -1 : (total - sources) * 1000 / kXfadeFrames;
  measured[transition] = ms;
  return ms;
}

void Frames(benchmark::State& state, const std::function<TRef<TDrawFilter>()>& make,
            const char* xfade) {
  auto target = MakeRef<TOffscreenTarget>(kWidth, kHeight);
  auto drawer = MakeRef<T3DDrawer>(CreateGLEngine());
  drawer->PresentFrames = false;
  drawer->BindTarget(target);
  TRef<TDrawFilter> filter = make();
  filter->Initialise({0, 0, kWidth, kHeight}, kWidth * 0.05, 1000);
  auto root = MakeRef<TRootItem>();
  root->Items = {MakeRef<TGradientSlide>(0xFF203080, 0xFFE0A040),
                 MakeRef<TGradientSlide>(0xFF80C040, 0xFF102030), nullptr};
  root->Filter = TRef<TTransitionFilter>(filter.Get());
  TRef<TBitmap> sink = MakeRef<TBitmap>(kWidth, kHeight, TPixelFormat::Argb32);
  if (!drawer->DrawItem(*root)) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  int frame = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Progress 0.05 ... 0.95, so that every frame is a mixed one.
    filter->SetTime(50 + (frame++ % 10) * 100);
    drawer->DrawItem(*root);
    drawer->CaptureFrame(*sink);  // waits until the frame is finished
  }
  double ours =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  double theirs = XfadeMilliseconds(xfade);
  state.counters["ms_per_frame"] = ours;
  state.counters["xfade_ms"] = theirs;
  if (theirs > 0) state.counters["ratio"] = ours / theirs;
  state.SetLabel(std::string("vs xfade ") + xfade);
}

template <class T, class... Args>
std::function<TRef<TDrawFilter>()> Make(Args... args) {
  return [=] { return TRef<TDrawFilter>(MakeRef<T>(args...)); };
}

// The frame without a transition: the new slide drawn and read back, the
// part of every frame above that is not the transition's own.
void BM_NoTransition(benchmark::State& state) {
  auto target = MakeRef<TOffscreenTarget>(kWidth, kHeight);
  auto drawer = MakeRef<T3DDrawer>(CreateGLEngine());
  drawer->PresentFrames = false;
  drawer->BindTarget(target);
  auto root = MakeRef<TRootItem>();
  root->Items = {MakeRef<TGradientSlide>(0xFF80C040, 0xFF102030), nullptr};
  TRef<TBitmap> sink = MakeRef<TBitmap>(kWidth, kHeight, TPixelFormat::Argb32);
  if (!drawer->DrawItem(*root)) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  for (auto _ : state) {
    drawer->DrawItem(*root);
    drawer->CaptureFrame(*sink);
  }
}

void BM_Dissolve(benchmark::State& s) { Frames(s, Make<TAlphaFilter>(), "fade"); }
void BM_Circle(benchmark::State& s) {
  Frames(s, Make<TCircleFilter>(0.5, 0.5, false), "circleopen");
}
void BM_Rhomb(benchmark::State& s) { Frames(s, Make<TRhombFilter>(0.5, 0.5, false), "circleopen"); }
void BM_Lines(benchmark::State& s) { Frames(s, Make<THLines>(1.0, 0.0, false), "wipeleft"); }
void BM_Diagonal(benchmark::State& s) { Frames(s, Make<TDiagLines>(0, false, false), "wipeleft"); }
void BM_Mosaic(benchmark::State& s) { Frames(s, Make<TRandomFilter>(16, 77u, 9, 50), "pixelize"); }
void BM_Slide(benchmark::State& s) { Frames(s, Make<TSlideFilter>(2), "slideleft"); }
void BM_Push(benchmark::State& s) { Frames(s, Make<TPushFilter>(2), "slideleft"); }
void BM_Clock(benchmark::State& s) { Frames(s, Make<TClockEffect>(0.5, 0.5, false), "radial"); }
void BM_Broom(benchmark::State& s) { Frames(s, Make<TBroomEffect>(1, 500.0), "radial"); }
void BM_Flip(benchmark::State& s) { Frames(s, Make<TOverturnEffect>(1, true, false, 0.5), "fade"); }
void BM_Swap(benchmark::State& s) { Frames(s, Make<TTwoSlidesEffect>(1, 60.0, 1.0, 4.0), "fade"); }
void BM_Curl(benchmark::State& s) {
  Frames(s, Make<TRollEffect2>(1, 14, 150.0, false, false, 0u, true, 0.125), "fade");
}

#define VIV_TRANSITION_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
VIV_TRANSITION_BENCHMARK(BM_NoTransition);
VIV_TRANSITION_BENCHMARK(BM_Dissolve);
VIV_TRANSITION_BENCHMARK(BM_Circle);
VIV_TRANSITION_BENCHMARK(BM_Rhomb);
VIV_TRANSITION_BENCHMARK(BM_Lines);
VIV_TRANSITION_BENCHMARK(BM_Diagonal);
VIV_TRANSITION_BENCHMARK(BM_Mosaic);
VIV_TRANSITION_BENCHMARK(BM_Slide);
VIV_TRANSITION_BENCHMARK(BM_Push);
VIV_TRANSITION_BENCHMARK(BM_Clock);
VIV_TRANSITION_BENCHMARK(BM_Broom);
VIV_TRANSITION_BENCHMARK(BM_Flip);
VIV_TRANSITION_BENCHMARK(BM_Swap);
VIV_TRANSITION_BENCHMARK(BM_Curl);

}  // namespace
