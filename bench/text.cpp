// Text: rasterizing a 40-line paragraph at the sizes of a 1080-pixel-high
// screen (megapixels of picture per second), FreeType's own rasterizer
// drawing the same glyphs at the same size beside it (the ratio is printed
// at the end), and live vectorization of 1000 lines (lines per second, with
// the glyph cache empty at the start of each pass); building a slide whose
// main picture is a large deflated JPEG with ten captions, with and without
// metadata macros.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "container/package_writer.h"
#include "container/show_locator.h"
#include "image/image_library.h"
#include "image/picture_metadata.h"
#include "jpeg_writer.h"
#include "model/object_model_init.h"
#include "model/objects/viv_slide.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "text/fonts/freetype_vectorizer.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_producer.h"
#include "text/pictures/text_pictures.h"

namespace {

using namespace viv;

constexpr int kLines = 40;
// 40 lines fill 1080 pixels: a line of 27 pixels, over a face of 107 units.
constexpr double kScale = 27.0 / 107.0;

std::vector<std::string> Paragraph(int count) {
  static const char* kWords[] = {"The",     "quick", "brown",  "fox",    "jumps",  "over",
                                 "the",     "lazy",  "dog,",   "while",  "seven",  "wizards",
                                 "quietly", "hex",   "jovial", "Bézier", "curves."};
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (int w = 0; w < 12; ++w) {
      if (w) line += ' ';
      line += kWords[(i * 7 + w * 3) % (sizeof kWords / sizeof *kWords)];
    }
    lines.push_back(line);
  }
  return lines;
}

// Lays out 40 lines once; each iteration renders the whole paragraph to one bitmap at kScale, and
// the pixels of every bitmap made are summed for the MPixel/s rate.
void RasterizeParagraph(benchmark::State& state) {
  auto text = VectorizeText({}, Paragraph(kLines));
  TTextProducer producer;
  producer.SetVectorText(text);
  TRenderTextOptions options;
  options.Scale = kScale;
  int64_t pixels = 0;
  for (auto _ : state) {
    TRef<TBitmap> picture = producer.RenderBitmap(options);
    benchmark::DoNotOptimize(picture->Data());
    pixels += int64_t{picture->Width()} * picture->Height();
  }
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
  // A fixed figure, 40 × 12 × 5 = 2400, reported beside the rate and not counted from the text.
  state.counters["glyphs"] = static_cast<double>(kLines * 12 * 5);
}
BENCHMARK(RasterizeParagraph)->Unit(benchmark::kMillisecond);

// Ours: every glyph of the paragraph filled, timed per glyph pixel so that it
// compares with FreeType drawing each glyph into its own bitmap.
void GlyphsOurs(benchmark::State& state) {
  auto text = VectorizeText({}, Paragraph(kLines));
  // Glyph outlines are pulled out before timing, so the loop measures only filling.
  std::vector<TPath> paths;
  for (int32_t line = 0; line < text->LineCount(); ++line)
    for (int32_t g = 0; g < text->GetGlyphCount(line); ++g)
      paths.push_back(text->GetGlyphPath(line, g));
  // Each glyph into a bitmap of its em square at the scale.
  const int32_t side = static_cast<int32_t>(96 * kScale) + 4;
  // With kScale about 0.252 the em is 24 pixels and side is 28, so each glyph counts 784 pixels
  // however much of the square it covers.
  int64_t pixels = 0;
  for (auto _ : state) {
    for (const TPath& path : paths) {
      // A new raster per glyph, begun, filled and ended, so each glyph pays the setup of its own
      // bitmap.
      TRasterHelper raster;
      raster.BeginPaint(side, side, 0x00FFFFFF);
      raster.SetTransform({kScale, 1, side - 6.0});
      raster.FillPath(path);
      TRef<TBitmap> picture = raster.EndPaint();
      benchmark::DoNotOptimize(picture->Data());
      pixels += int64_t{side} * side;
    }
  }
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(GlyphsOurs)->Unit(benchmark::kMillisecond);

void GlyphsFreeType(benchmark::State& state) {
  auto text = VectorizeText({}, Paragraph(kLines));
  // Opens the face file that the platform vectorizer names for Arial, and draws the glyph indices
  // taken from our own layout of the paragraph.
  std::string file = static_cast<TFreeTypeVectorizer&>(PlatformVectorizer()).FaceFile("Arial", 0);
  FT_Library library;
  FT_Face face;
  // FT_Init_FreeType and FT_New_Face return nonzero on failure; either one skips the benchmark.
  if (FT_Init_FreeType(&library) || FT_New_Face(library, file.c_str(), 0, &face)) {
    state.SkipWithError("FreeType could not open the face");
    return;
  }
  // Height in 26.6 fixed point at 96 dpi: 72 × kScale is about 18.2 points, 1162 in 1/64 units,
  // which at 96 dpi is an em of about 24 pixels, the same em our side is built on.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(72 * kScale * 64), 96, 96);
  std::vector<uint16_t> glyphs;
  for (const TGlyphLine& line : text->Lines())
    for (const TGlyphPointer& glyph : line) glyphs.push_back(glyph.GlyphIndex);
  const int32_t side = static_cast<int32_t>(96 * kScale) + 4;
  int64_t pixels = 0;
  for (auto _ : state) {
    for (uint16_t glyph : glyphs) {
      // Each load renders the glyph without hinting into the bitmap of the face's glyph slot.
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      // Pixels are counted as the same 28 × 28 square as ours, not FreeType's own bitmap size, so
      // the two MPixel/s figures share one scale and their ratio in main compares glyphs drawn per
      // second.
      pixels += int64_t{side} * side;
    }
  }
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(GlyphsFreeType)->Unit(benchmark::kMillisecond);

void LiveVectorization(benchmark::State& state) {
  std::vector<std::string> lines = Paragraph(1000);
  for (auto _ : state) {
    TFontCache cache;
    auto text = VectorizeText({}, lines, cache);
    benchmark::DoNotOptimize(text.Get());
  }
  // Each pass vectorizes the 1000 lines of Paragraph(1000), so 4 passes a second report 4000
  // lines/s.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(LiveVectorization)->Unit(benchmark::kMillisecond);

// A package whose one picture is a 4000 x 3000 photograph-like JPEG stored
// deflated, as the authoring tool may pack it.
struct TCaptionShow {
  std::string Folder, Package;
  // Built once through CaptionShow() on first use; image, object-model and text setup run here
  // before any package is made or opened.
  TCaptionShow() {
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    // The process id keeps folders of simultaneous runs apart; the destructor removes the folder
    // when the static object is destroyed at exit.
    Folder = "/tmp/viv-bench-text-" + std::to_string(::getpid());
    std::filesystem::create_directories(Folder);
    // A fixed seed gives the same noise, and so the same JPEG, on every run; each row callback
    // fills 4000 × 3 bytes of RGB noise, encoded at quality 95.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(0, 255);
    const int width = 4000, height = 3000;
    std::string jpeg = bench::EncodeJpeg(width, height, 95, JCS_RGB, [&](int, uint8_t* row) {
      for (int x = 0; x < width * 3; ++x) row[x] = static_cast<uint8_t>(noise(random));
    });
    Package = Folder + "/captions.vxshow";
    // The package's own project file holds only a [Main] section; the slide the benchmarks load is
    // parsed from text separately and paired with the package in TVivSource.
    WritePackage(
        Package,
        {{"Project.viv", "", std::string("[Main]\r\nVivVersion=5.6\r\n"), TPackMethod::Stored},
         {"photo.jpg", "", jpeg, TPackMethod::Deflated}},
        {});
    std::printf("main picture: %.1f MB deflated\n", static_cast<double>(jpeg.size()) / 1e6);
  }
  ~TCaptionShow() { std::filesystem::remove_all(Folder); }
};

TCaptionShow& CaptionShow() {
  static TCaptionShow show;
  return show;
}

void SlideWithTenCaptions(benchmark::State& state) {
  // 0 or 1 from Arg(0) and Arg(1); 1 makes each caption's text the macro instead of the plain
  // word.
  const bool macros = state.range(0) != 0;
  std::string text =
      "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n[Times]\nopt_slidescount=1\n"
      "opt_synchpos1=5000\n[Slide1]\nobject Container:Root\n"
      "object P:Image\nGUID=p\nImageIndex=0\nImageName=photo.jpg\nend\n";
  // Each text object nests a key point and closes both with "end\nend"; caption i sits at vertical
  // position -45 + 10i, from -45 for the first to 45 for the tenth, and the last "end" below
  // closes the root container.
  for (int i = 0; i < 10; ++i)
    text += "object T" + std::to_string(i) + ":Text\nGUID=t" + std::to_string(i) +
            "\nText=" + (macros ? "<%MainImg.Exif.Comment%> " : "Caption ") + std::to_string(i) +
            "\nobject k:KeyPoint\nTime=0\nScaleX=30\nScaleY=5\nPosition=0," +
            std::to_string(-45 + i * 10) + "\nend\nend\n";
  text += "end\n";
  auto project = MakeRef<TIniFile>();
  project->LoadFromText(text);
  // Parsing the project and opening the package happen once, outside the timed loop.
  TShowOpenResult opened = OpenPackageShow(CaptionShow().Package);
  if (!opened.Show) {
    state.SkipWithError("the package did not open");
    return;
  }
  auto source = MakeRef<TVivSource>(opened.Show->AccessorRef(), project);
  // Host and slide are made anew each iteration, so nothing one slide read is reused by the next;
  // each pass loads, animates to the start time and estimates drawn sizes.
  for (auto _ : state) {
    auto host = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&source->Accessor()), 1920, 1080, "");
    auto slide = MakeRef<TVivSlide>(host, 0);
    slide->Load(*source);
    slide->Animate(true, slide->StartTime());
    slide->EstimateDrawnSizes();
    benchmark::DoNotOptimize(slide.Get());
  }
  state.SetLabel(macros ? "captions show EXIF" : "plain captions");
}
BENCHMARK(SlideWithTenCaptions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One read of the main picture's metadata through the package: what each
// text paid before a slide kept what it read.
void MainPictureMetadataRead(benchmark::State& state) {
  TShowOpenResult opened = OpenPackageShow(CaptionShow().Package);
  if (!opened.Show) {
    state.SkipWithError("the package did not open");
    return;
  }
  for (auto _ : state) {
    TPictureMetadata metadata;
    // The picture's stream is opened inside the loop, so each iteration pays for opening it in the
    // package as well as for reading its metadata; if it does not open, the iteration does no
    // work.
    if (TRef<TStream> stream = opened.Show->AccessorRef()->OpenStream("photo.jpg"))
      benchmark::DoNotOptimize(ReadPictureMetadata(*stream, metadata));
  }
}
BENCHMARK(MainPictureMetadataRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Runs are kept as they are reported, so the ratio of the two glyph benchmarks can be printed
  // after all have finished.
  std::vector<benchmark::BenchmarkReporter::Run> runs;
  class TKeeper : public benchmark::ConsoleReporter {
   public:
    explicit TKeeper(std::vector<Run>& kept) : fKept(kept) {}
    // Copies every reported run, then prints it as the console reporter does.
    void ReportRuns(const std::vector<Run>& report) override {
      fKept.insert(fKept.end(), report.begin(), report.end());
      ConsoleReporter::ReportRuns(report);
    }

   private:
    std::vector<Run>& fKept;
  } reporter(runs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, theirs = 0;
  // Only runs with an MPixel/s counter are looked at; if a benchmark reports more than once, its
  // last report wins.
  for (const auto& run : runs) {
    auto it = run.counters.find("MPixel/s");
    if (it == run.counters.end()) continue;
    if (run.benchmark_name() == "GlyphsOurs") ours = it->second;
    if (run.benchmark_name() == "GlyphsFreeType") theirs = it->second;
  }
  // Printed only when both rates are known, so a skipped FreeType run or a filter that leaves one
  // benchmark out prints no ratio; 120 against 100 prints 1.20.
  if (ours > 0 && theirs > 0) std::printf("glyphs drawn, ours / FreeType's: %.2f\n", ours / theirs);
  benchmark::Shutdown();
  return 0;
}
