// The scene drawer off screen: frames per second of a 1920 x 1080 slide of
// twenty pictures, plainly, with one blurred picture and with the whole frame
// sharpened, and texture upload in megapixels per second. The renderer it
// ran on is printed first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "image/bitmap_store.h"
#include "render/drawer/box_fill.h"
#include "render/drawer/root_item.h"
#include "render/drawer/t3d_drawer.h"
#include "render/gl/gl_engine.h"
#include "render/textures/texture_store.h"

namespace {

using namespace viv;

// Twenty pictures in 5 columns of 384 pixels and 4 rows of 270 pixels fill this frame exactly.
constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int kPictures = 20;

// Builds an opaque test picture: red rises from 0 at the left edge toward 255 at the right, green
// likewise from top to bottom, and blue holds random noise in its low six bits; at x 960 of 1920
// red is 127. The seed makes each picture repeatable, and the twenty seeds make twenty different
// pictures.
TRef<TBitmapStore> Photo(int32_t width, int32_t height, uint32_t seed) {
  auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->SetPixel(x, y,
                       0xFF000000u | static_cast<uint32_t>(x * 255 / width) << 16 |
                           static_cast<uint32_t>(y * 255 / height) << 8 | (random() & 0x3F));
  return MakeRef<TWrapperBitmapStore>("photo", bitmap, "generated");
}

// Draws its pictures in a 5 by 4 grid; GetBlur hands the drawer the blur given at construction, 0
// in the plain benchmarks and 20000 in the blurred one.
class TPicturesItem : public TDrawItem {
 public:
  TPicturesItem(std::vector<TRef<TBitmapStore>> pictures, float blur)
      : fPictures(std::move(pictures)), fBlur(blur) {}
  bool IsChanged() const override { return true; }
  float GetBlur() const override { return fBlur; }
  void Draw(TObjectDrawer& objectDrawer) override {
    auto& drawer = dynamic_cast<TDeviceDrawer&>(objectDrawer);
    TImageDrawParams params;
    params.Opacity = 90;
    params.Antialiased = true;
    params.Premultiplied = true;
    params.Filtering = TDrawFiltering::Bilinear;
    for (size_t i = 0; i < fPictures.size(); ++i) {
      // Picture i sits in column i % 5 and row i / 5: picture 7 is at (768, 270) and is drawn from
      // (788, 280).
      float x = static_cast<float>(i % 5) * 384, y = static_cast<float>(i / 5) * 270;
      // Slightly turned, as slides show them.
      drawer.DrawImage(*fPictures[i], {x + 20, y + 10, 0}, params, {-0.02f, 0.45f, 0},
                       {0.45f, 0.02f, 0}, {800, 560});
    }
  }

 private:
  std::vector<TRef<TBitmapStore>> fPictures;
  float fBlur;
};

// A full-frame vertical gradient drawn under the pictures, reported as changed on every frame.
class TBackground : public TDrawItem {
 public:
  bool IsChanged() const override { return true; }
  void Draw(TObjectDrawer& objectDrawer) override {
    auto& drawer = dynamic_cast<TDeviceDrawer&>(objectDrawer);
    drawer.DrawBox({0, 0, 0}, {kWidth, kHeight}, {kFillVertical, 0xFF203040, 0xFF000000, 100, 0},
                   {0, 1, 0}, {1, 0, 0});
  }
};

// The static flag prints the renderer once per process, although every benchmark calls this and a
// benchmark function may be run several times. A separate engine is made only for this query.
void PrintRenderer() {
  static bool printed = false;
  if (printed) return;
  printed = true;
  TRef<T3DEngine> engine = CreateGLEngine();
  std::printf("renderer: %s\n", engine->GetCapText("vendor", 0).c_str());
}

void Frames(benchmark::State& state, float pictureBlur, float sharpen) {
  PrintRenderer();
  auto target = MakeRef<TOffscreenTarget>(kWidth, kHeight);
  auto drawer = MakeRef<T3DDrawer>(CreateGLEngine());
  drawer->PresentFrames = false;
  drawer->BindTarget(target);
  std::vector<TRef<TBitmapStore>> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(Photo(800, 560, static_cast<uint32_t>(i)));
  auto root = MakeRef<TRootItem>();
  root->Items = {MakeRef<TBackground>(), MakeRef<TPicturesItem>(pictures, pictureBlur), nullptr};
  root->SharpenAmount = sharpen;
  TRef<TBitmap> sink = MakeRef<TBitmap>(kWidth, kHeight, TPixelFormat::Argb32);
  // The first frame uploads the textures.
  if (!drawer->DrawItem(*root)) {
    // A failed first draw means no off-screen renderer is available, so the benchmark is skipped
    // rather than timing frames that draw nothing.
    state.SkipWithError("no off-screen renderer");
    return;
  }
  for (auto _ : state) {
    drawer->DrawItem(*root);
    // Reading one pixel back waits for the frame to be finished.
    drawer->CaptureFrame(*sink);
  }
  // fps is iterations per second of real time, since each iteration draws and captures one frame.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SlideOfTwentyPictures(benchmark::State& state) { Frames(state, 0, 0); }
void BM_SlideWithBlurredPictures(benchmark::State& state) { Frames(state, 20000, 0); }
void BM_SlideSharpened(benchmark::State& state) { Frames(state, 0, 60); }

void BM_TextureUpload(benchmark::State& state) {
  PrintRenderer();
  // The 64 x 64 target keeps the frame's drawing and read-back small beside the upload of the 2000
  // x 1500 picture.
  auto target = MakeRef<TOffscreenTarget>(64, 64);
  auto drawer = MakeRef<T3DDrawer>(CreateGLEngine());
  drawer->PresentFrames = false;
  drawer->BindTarget(target);
  TRef<TBitmapStore> picture = Photo(2000, 1500, 7);
  picture->GetMipLevel(0, TPixelFormat::Argb32);  // decoded before timing
  auto item = MakeRef<TPicturesItem>(std::vector<TRef<TBitmapStore>>{picture}, 0);
  for (auto _ : state) {
    // Released each time, so every frame makes and fills the tiles again.
    drawer->ReleaseImage(*picture);
    drawer->DrawItem(*item);
    TBitmap sink(64, 64, TPixelFormat::Argb32);
    drawer->CaptureFrame(sink);
  }
  // Each iteration uploads 2000 x 1500 = 3 megapixels, so 50 iterations a second report 150
  // MPixels/s.
  state.counters["MPixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 2000 * 1500 / 1e6, benchmark::Counter::kIsRate);
}

// Real time is used because the GPU's work does not show in this thread's CPU time.
BENCHMARK(BM_SlideOfTwentyPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideWithBlurredPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideSharpened)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
