// Slide building: a slide of ten 12-megapixel JPEG pictures made by the slide
// producer and preloaded, then with its pictures decoded at the level a
// 1920 x 1080 slide area draws them; and the resident memory of the process
// with three such slides cached.
#include <benchmark/benchmark.h>
#include <unistd.h>

// clang-format off
#include <cstdio>
#include "jpeg_writer.h"
// clang-format on

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/stream.h"
#include "engine/loading/slide_cache.h"
#include "image/bitmap_store.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "model/objects/viv_image.h"
#include "show/viv_source.h"

namespace {

using namespace viv;

// Ten pictures on each of four slides.
constexpr int kPictures = 10;
constexpr int kSlides = 4;

// The fixed seed 5 gives the same pixels every run: red ramps along x, green along y, each with
// noise of ±6, and blue cycles with (x + y) % 256; quality is 90.
std::string EncodePhotoLikeJpeg(int width, int height) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> noise(-6, 6);
  return bench::EncodeJpeg(width, height, 90, JCS_RGB, [&](int y, uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      // clamp keeps ramp plus noise in 0..255, e.g. 0 − 6 becomes 0.
      row[static_cast<size_t>(x) * 3] =
          static_cast<uint8_t>(std::clamp(x * 255 / width + noise(random), 0, 255));
      row[static_cast<size_t>(x) * 3 + 1] =
          static_cast<uint8_t>(std::clamp(y * 255 / height + noise(random), 0, 255));
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>((x + y) % 256);
    }
  });
}

// A show folder: ten pictures, and slides each showing all ten in a 5 x 2 grid.
struct TBenchShow {
  std::string Folder;
  TRef<TVivSource> Source;

  // The image library and object model are installed before the source is made; one 4000 × 3000
  // JPEG is encoded once and written under ten names.
  TBenchShow() {
    InstallImageLibrary();
    InitObjectModel();
    Folder = "/tmp/viv-bench-engine-" + std::to_string(::getpid());
    std::filesystem::create_directories(Folder);
    std::string jpeg = EncodePhotoLikeJpeg(4000, 3000);
    for (int i = 0; i < kPictures; ++i)
      WriteFileBytes(Folder + "/photo" + std::to_string(i) + ".jpg", jpeg);
    // A 1920 × 1080 screen, then the slide count and a sync position of s × 5000 ms for each slide
    // s.
    std::string text = "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n[Times]\n";
    text += "opt_slidescount=" + std::to_string(kSlides) + "\n";
    for (int s = 1; s <= kSlides; ++s)
      text += "opt_synchpos" + std::to_string(s) + "=" + std::to_string(s * 5000) + "\n";
    for (int s = 1; s <= kSlides; ++s) {
      text += "[Slide" + std::to_string(s) + "]\nobject TheEffect:AnEffect\nref=quick\nend\n";
      text += "object Container:Root\n";
      for (int i = 0; i < kPictures; ++i) {
        // GUIDs p<slide>_<index> differ across slides; x steps −80, −40, 0, 40, 80 by i % 5 and y
        // is −50 for the first five and 50 for the rest, giving the 5 × 2 grid.
        text += "object P" + std::to_string(i) + ":Image\nGUID=p" + std::to_string(s) + "_" +
                std::to_string(i) + "\nImageName=" + Folder + "/photo" + std::to_string(i) +
                ".jpg\n" + "object k:KeyPoint\nTime=0\nScaleX=20\nScaleY=20\nPosition=" +
                std::to_string(-80 + (i % 5) * 40) + "," + std::to_string(i < 5 ? -50 : 50) +
                "\nend\nend\n";
      }
      text += "end\n";
    }
    auto project = MakeRef<TIniFile>();
    project->LoadFromText(text);
    Source = MakeRef<TVivSource>(NewDiskAccessor(Folder + "/"), project);
  }
  // Source is released before its folder is removed.
  ~TBenchShow() {
    Source.Reset();
    std::filesystem::remove_all(Folder);
  }
};

// Built once on first use and shared by both benchmarks.
TBenchShow& Show() {
  static TBenchShow show;
  return show;
}

// Decodes every picture of the slide at the level its drawn size asks for;
// returns how many photographs it found.
int DecodePictures(TVivObject& object, bool decode = true) {
  // Recurses through all children; only stores 4000 pixels wide count, so each slide of this show
  // should report 10.
  int found = 0;
  if (auto* image = dynamic_cast<TVivImage*>(&object)) {
    // The picture is loaded before its store is read.
    image->LoadImage();
    if (auto* store = dynamic_cast<TBitmapStore*>(image->Picture().Store())) {
      found += store->Width() == 4000 ? 1 : 0;
      // DoNotOptimize keeps the decoded level from being discarded unused.
      if (decode) benchmark::DoNotOptimize(store->GetMipLevel(image->ReductionLevel(1)));
    }
  }
  for (size_t i = 0; i < object.ChildCount(); ++i) found += DecodePictures(object.Child(i), decode);
  return found;
}

// The second field of /proc/self/statm is resident pages; times the page size over 1 MiB: 25600
// pages of 4096 bytes give 100 MB.
double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void BM_BuildSlideOfTenPhotos(benchmark::State& state) {
  // Arg 0 builds and preloads only; Arg 1 also decodes each picture.
  bool decode = state.range(0) != 0;
  auto producer = MakeRef<TSlideProducer>(Show().Source);
  producer->SetWindow(1920, 1080, false);
  auto timing = MakeRef<TTiming>();
  producer->SetCurrentTiming(timing.Get());
  for (auto _ : state) {
    TRef<TDrawContainer> container = producer->CreateContainer(0);
    PreloadContainer(*container);
    if (container->Slide) state.counters["photos"] = DecodePictures(*container->Slide, decode);
    benchmark::DoNotOptimize(container);
  }
  state.SetLabel(decode ? "built, preloaded, decoded at the drawn level" : "built and preloaded");
}
BENCHMARK(BM_BuildSlideOfTenPhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Timing is paused for setup and teardown, so only the cache's Update loop is timed.
void BM_ResidentMemoryWithThreeSlidesCached(benchmark::State& state) {
  // Read before the loop, so the growth includes anything first built during it, such as the
  // shared show.
  double before = ResidentMegabytes();
  for (auto _ : state) {
    state.PauseTiming();
    auto producer = MakeRef<TSlideProducer>(Show().Source);
    producer->SetWindow(1920, 1080, false);
    auto timing = MakeRef<TTiming>();
    producer->SetCurrentTiming(timing.Get());
    auto cache = MakeRef<TSlideCache>(producer, 3);
    // Runs on each container the cache creates, so the resident figure includes decoded pictures.
    cache->ContainerCreated = [](TDrawContainer& c) {
      PreloadContainer(c);
      if (c.Slide) DecodePictures(*c.Slide);
    };
    timing->SetCurrentTime(2000);
    state.ResumeTiming();
    // The figures are taken only once Update stops returning true.
    while (cache->Update(2000)) {
    }
    state.PauseTiming();
    state.counters["cached_slides"] = static_cast<double>(cache->Containers().size());
    state.counters["resident_MB"] = ResidentMegabytes();
    state.counters["resident_growth_MB"] = ResidentMegabytes() - before;
    // The cache is released before its producer.
    cache.Reset();
    producer.Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResidentMemoryWithThreeSlidesCached)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
