// snapshot, frames
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/stream.h"
#include "engine/composition/frame_renderer.h"
#include "image/loaders/png_loader.h"
#include "show/random_generator.h"
#include "show/viv_source.h"
#include "tool.h"

namespace viv::tool {
namespace {

// Window sides past this are refused before any pixel is allocated.
constexpr int32_t kMaxSide = 16384;
// The most frames one run of the frames command may write; the count is checked against it before
// the show is opened, so an oversized range fails at once.
constexpr int64_t kMaxFrames = 100000;

struct TSizeArg {
  std::string Text;  // "WxH"; empty: the show's own size
};

// The window size of --size, or the show's [Main] size.
bool WindowSize(const std::string& text, const TVivSource& source, int32_t& width,
                int32_t& height) {
  // The show's size is stored first, so an empty text keeps it, and a refused text returns false
  // with the show's size still in place.
  width = source.PresentationWidth();
  height = source.PresentationHeight();
  if (text.empty()) return true;
  int w = 0, h = 0;
  char extra = 0;
  // The result is 2 only when nothing follows the second number: "800x600" gives 2, "800x600px"
  // gives 3 and "800" gives 1, so both of the latter are refused.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 ||
      w > kMaxSide || h > kMaxSide)
    return false;
  width = w;
  height = h;
  return true;
}

// The slide indices of the report, in their order, as a JSON array of numbers.
TJson SlidesJson(const TFrameReport& report) {
  TJson slides = TJson::array();
  for (int64_t index : report.Slides) slides.push_back(index);
  return slides;
}

// Random transition choices repeat from run to run with a seed.
void FixSeed(const std::optional<uint32_t>& seed) {
  // Without --seed the generator is left as it is, so choices may differ between runs.
  if (seed) ShowRandom().SetSeed(*seed);
}

int RunSnapshot(const std::string& show, double time, const std::string& out,
                const std::string& size, bool cover, const std::optional<uint32_t>& seed) {
  // Only non-finite times are refused here; a negative time is passed on to the renderer.
  if (!std::isfinite(time)) return Fail("TIME must be a number of milliseconds");
  // The seed is set before the show is opened and drawn, so every random choice from here on
  // follows it.
  FixSeed(seed);
  auto source = OpenShowSource(show);
  if (!source) return kExitFailure;
  int32_t width = 0, height = 0;
  if (!WindowSize(size, *source, width, height))
    return Fail("--size must be WxH with sides from 1 to " + std::to_string(kMaxSide));
  TFrameRenderer renderer(source, width, height, cover);
  TFrameReport report;
  // Render fills the report with the slides and transition it drew, which the JSON below prints.
  TRef<TBitmap> frame = renderer.Render(time, &report);
  if (!frame) return Fail("the frame could not be drawn (no off-screen device)");
  WriteFileBytes(out, EncodePng(*frame));
  TJson json;
  json["time"] = time;
  json["width"] = width;
  json["height"] = height;
  json["slides"] = SlidesJson(report);
  // A transition is printed as its class and progress; with none the field is null, not absent.
  if (report.Transition)
    json["transition"] = {{"class", report.TransitionClass}, {"progress", report.Progress}};
  else
    json["transition"] = nullptr;
  PrintJson(json);
  return kExitOk;
}

int RunFrames(const std::string& show, double from, double to, double step,
              const std::string& folder, const std::string& size, bool cover,
              const std::optional<uint32_t>& seed) {
  if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || step <= 0)
    return Fail("FROM and TO must be numbers and STEP a positive number");
  // The count includes both ends: from 0 to 1000 every 40 gives floor(25) + 1 = 26 frames at 0,
  // 40, ..., 1000; TO before FROM gives 0 frames, which still succeeds.
  double count = to >= from ? std::floor((to - from) / step) + 1 : 0;
  // The double count is checked here, so the cast to int64_t below stays in range.
  if (count > kMaxFrames)
    return Fail("at most " + std::to_string(kMaxFrames) + " frames in one run");
  FixSeed(seed);
  auto source = OpenShowSource(show);
  if (!source) return kExitFailure;
  int32_t width = 0, height = 0;
  if (!WindowSize(size, *source, width, height))
    return Fail("--size must be WxH with sides from 1 to " + std::to_string(kMaxSide));
  std::error_code error;
  // An existing folder is no error; only a failure reported through the error code stops the run.
  std::filesystem::create_directories(folder, error);
  if (error) return Fail(folder + ": " + error.message());
  TFrameRenderer renderer(source, width, height, cover);
  auto frames = static_cast<int64_t>(count);
  std::string first, last;
  for (int64_t i = 0; i < frames; ++i) {
    char name[32];
    // Six zero-padded digits suffice because at most 100000 frames give indices up to 99999, and
    // the names sort in frame order.
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(i));
    std::string path = (std::filesystem::path(folder) / name).string();
    // Each time is computed from the index rather than by adding STEP repeatedly, so rounding does
    // not accumulate over many frames.
    TRef<TBitmap> frame = renderer.Render(from + static_cast<double>(i) * step);
    // On a failure midway the frames already written stay in the folder.
    if (!frame) return Fail("the frame could not be drawn (no off-screen device)");
    WriteFileBytes(path, EncodePng(*frame, TPngCompression::Fast));
    if (i == 0) first = path;
    last = path;
  }
  TJson json;
  json["count"] = frames;
  // With no frames written, first and last are null rather than empty strings.
  json["first"] = frames > 0 ? TJson(first) : TJson(nullptr);
  json["last"] = frames > 0 ? TJson(last) : TJson(nullptr);
  PrintJson(json);
  return kExitOk;
}

}  // namespace

void AddFrameCommands(CLI::App& app, TToolState& state) {
  // One set of fields is bound to the options of both subcommands; only the callback of the
  // subcommand that was parsed reads them.
  struct TArgs {
    std::string Show, Out, Size, Folder;
    double Time = 0, From = 0, To = 0, Step = 40;
    bool Cover = false;
    std::optional<uint32_t> Seed;
  };
  // The fields live in a shared_ptr captured by the callbacks, so they outlive this function and
  // the option bindings stay valid.
  auto args = std::make_shared<TArgs>();
  CLI::App* snapshot =
      app.add_subcommand("snapshot", "the frame of a show time, drawn off screen, as PNG");
  snapshot->add_option("SHOW", args->Show)->required();
  snapshot->add_option("TIME", args->Time, "show time in ms")->required();
  snapshot->add_option("OUT", args->Out, "the PNG file to write")->required();
  snapshot->add_option("--size", args->Size, "window size WxH (default: the show's size)");
  snapshot->add_flag("--cover", args->Cover, "the slide area covers the window (cropping)");
  // Seed stays empty unless --seed is given, which FixSeed relies on.
  snapshot->add_option("--seed", args->Seed, "fix the random generator so that choices repeat");
  snapshot->callback([args, &state] {
    state.ExitCode =
        RunSnapshot(args->Show, args->Time, args->Out, args->Size, args->Cover, args->Seed);
  });
  CLI::App* frames =
      app.add_subcommand("frames", "frames from FROM to TO every STEP ms as numbered PNGs");
  frames->add_option("SHOW", args->Show)->required();
  frames->add_option("FROM", args->From, "first show time in ms")->required();
  frames->add_option("TO", args->To, "last show time in ms")->required();
  frames->add_option("STEP", args->Step, "ms between frames")->required();
  frames->add_option("OUTDIR", args->Folder, "folder for frame-000000.png ...")->required();
  frames->add_option("--size", args->Size, "window size WxH (default: the show's size)");
  frames->add_flag("--cover", args->Cover, "the slide area covers the window (cropping)");
  frames->add_option("--seed", args->Seed, "fix the random generator so that choices repeat");
  frames->callback([args, &state] {
    state.ExitCode = RunFrames(args->Show, args->From, args->To, args->Step, args->Folder,
                               args->Size, args->Cover, args->Seed);
  });
}

}  // namespace viv::tool
