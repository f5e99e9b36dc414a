/*
 * Builds the slide cache's contents from a show source: containers for any index and dialogs by
 * name. All of them share one slide host, which carries the background picture queue, the colour
 * transform, the camera and the display scale. SetWindow recomputes the slide area from the
 * window, the show's aspect and the fixed-size option, then moves the host's camera and scale;
 * ScaleToSlideArea applies that area to each new slide or dialog. VisibleRange walks a cursor kept
 * between calls, so nearby times cost few steps. Slide and dialog build errors are logged and
 * yield null.
 */
#include "engine/loading/slide_producer.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/loading/effect_slides.h"
#include "image/colour/colour_management.h"
#include "model/animation/anim_params.h"

namespace viv {
namespace {

constexpr int32_t kOldestAspectRules = 12;  // MinorVersion up to this: aspect from the window
// Used when MinorVersion is missing; being above 12, such a show takes its aspect from the
// presentation size.
constexpr int32_t kDefaultMinorVersion = 13;
// However far the clock jumps, the cursor search walks at most this many
// slides per direction before it starts again from the time's repetition.
constexpr int64_t kExtraSteps = 8;

// Times are compared in RoundTime's form, as the cache's SlideHasLeft compares them, so both agree
// on boundaries.
double Rounded(double time) { return static_cast<double>(RoundTime(time)); }

}  // namespace

// With no slide there is nothing to estimate; a failed estimate is logged and the container is
// kept.
void PreloadContainer(TDrawContainer& container) {
  if (!container.Slide) return;
  try {
    container.Slide->EstimateDrawnSizes();
  } catch (const std::exception& error) {
    LogLine(std::string("Slide not preloaded: ") + error.what());
  }
}

TSlideProducer::TSlideProducer(TRef<TVivSource> source) : fSource(std::move(source)) {
  VIV_ASSERT(fSource, "TSlideProducer needs a show source");
  TIniSection* main = fSource->MainSection();
  std::string buttons = main ? main->ReadText("PathToButtons") : "";
  fHost =
      MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&fSource->Accessor()),
                             fSource->PresentationWidth(), fSource->PresentationHeight(), buttons);
  fHost->SlideCount = fSource->SlideCount();
  // The host gets the queue as its picture tasks; Cleanup stops it.
  fPictureQueue = MakeRef<TBackgroundPictureQueue>();
  fHost->PictureTasks = fPictureQueue;
  // Colour keys as the display shows them, unless the show switched that off.
  if (!ColorManagementOff())
    fHost->ColourTransform = [](uint32_t colour) { return ConvertColor(nullptr, colour); };
  fEffectSlides = MakeRef<TShowEffectContext>(fSource, fHost);
  // Whatever makes slides can meet custom transitions.
  InstallEngineServices();
  // Read before SetWindow, which passes it into the area rules. SetWindow also needs the host for
  // the camera.
  fFixedSize = main && main->ReadBool("opt_scr_fullfixedsize", false);
  // Until the loader sets the real window, the window is the presentation size, without cover.
  SetWindow(fSource->PresentationWidth(), fSource->PresentationHeight(), false);
}

void TSlideProducer::Cleanup() {
  // Its tasks hold the host, which holds the queue: ending the queue ends that.
  if (fPictureQueue) fPictureQueue->Stop();
  TRefObject::Cleanup();
}

// Example: MinorVersion 13 with a 1024x768 presentation gives 1.333. For version 12 or older, a
// 1280x720 window gives 1.777 unless a positive finite opt_scr_ratio overrides it, and a zero
// window height gives 4/3.
double TSlideProducer::ShowAspect() const {
  TIniSection* main = fSource->MainSection();
  int32_t minor =
      main ? main->ReadInteger("MinorVersion", kDefaultMinorVersion) : kDefaultMinorVersion;
  if (minor > kOldestAspectRules) {
    int32_t height = fSource->PresentationHeight();
    VIV_ASSERT(height > 0, "ZeroSize of Presentation!");
    return static_cast<double>(fSource->PresentationWidth()) / height;
  }
  double aspect = fWindowHeight > 0 ? static_cast<double>(fWindowWidth) / fWindowHeight : 4.0 / 3.0;
  if (main && main->FindItem("opt_scr_ratio")) {
    double ratio = main->ReadReal("opt_scr_ratio", aspect);
    // A ratio that is no ratio would give no slide area at all.
    if (std::isfinite(ratio) && ratio > 0) aspect = ratio;
  }
  return aspect;
}

void TSlideProducer::SetWindow(int32_t width, int32_t height, bool cover) {
  // Negative sizes clamp to 0.
  fWindowWidth = std::max(width, 0);
  fWindowHeight = std::max(height, 0);
  fCover = cover;
  TSlideAreaRules rules;
  rules.WindowWidth = fWindowWidth;
  rules.WindowHeight = fWindowHeight;
  rules.HorizontalScale = fHorizontalScale;
  rules.VerticalScale = fVerticalScale;
  rules.Aspect = ShowAspect();
  rules.Cover = cover;
  rules.FixedSize = fFixedSize;
  rules.NativeWidth = fSource->PresentationWidth();
  rules.NativeHeight = fSource->PresentationHeight();
  fArea = ComputeSlideArea(rules);
  fHost->SetCamera(EyePosition());
  // Example: an area 1600 wide over an 800-wide presentation gives a display scale of 2. A zero
  // presentation width leaves the scale untouched.
  if (fSource->PresentationWidth() > 0)
    fHost->SetDisplayScale(static_cast<float>(fArea.Width) / fSource->PresentationWidth());
}

TVec3 TSlideProducer::EyePosition() const {
  // At vertical scale 100 and height 720 the eye sits 720 in front of the centre. A height of 0
  // counts as 1.
  float depth = static_cast<float>(std::max(fWindowHeight, 1) * 100.0 / fVerticalScale);
  return {static_cast<float>(fWindowWidth) / 2, static_cast<float>(fWindowHeight) / 2, -depth};
}

TVisibleRange TSlideProducer::VisibleRange(double time) {
  const TSlideTimeline& timeline = fSource->Timeline();
  int64_t n = timeline.SlideCount();
  // A show without slides has the range {-1, -1}.
  if (n <= 0) return {-1, -1};
  double t = Rounded(time);
  auto visibleEnd = [&](int64_t i) { return Rounded(timeline.SlideInfo(i).VisibleEndTime); };
  auto start = [&](int64_t i) { return Rounded(timeline.SlideInfo(i).StartTime); };
  // The search starts from the last result, never below the lead-in at -1.
  int64_t r = std::max<int64_t>(fCursor, -1);
  // A far jump starts from the first slide of the time's repetition.
  double duration = timeline.ShowDuration();
  double from = r >= 0 ? start(r) : 0;
  // A jump farther than one show duration from the cursor's start restarts at the first slide of
  // repetition floor(t / duration), capped at 1e12. Example: 5 slides, 60 s, t = 130 gives
  // repetition 2 and r = 10. Negative t counts as repetition 0.
  if (duration > 0 && std::abs(t - from) > duration) {
    double loop = std::floor(std::max(t, 0.0) / duration);
    r = static_cast<int64_t>(std::min(loop, 1e12)) * n;
  }
  // Each walk is bounded to 2n + 8 steps.
  int64_t limit = 2 * n + kExtraSteps;
  // Steps back while t is still inside the previous slide's visible span, stopping at the lead-in.
  for (int64_t step = 0; step < limit && r > -1 && t < visibleEnd(r - 1); ++step) --r;
  for (int64_t step = 0; step < limit && visibleEnd(r) < t; ++step) ++r;
  fCursor = r;
  TVisibleRange range{r, r};
  // Last is r + 1 only when t lies within the next slide's start and visible end, which is when
  // the two overlap.
  if (t >= start(r + 1) && t <= visibleEnd(r + 1)) range.Last = r + 1;
  return range;
}

void TSlideProducer::ScaleToSlideArea(TVivSlide& slide) const {
  TVivObjectProps* props = slide.Props();
  if (!props) return;
  // Design sizes are floored at 1, so a zero-sized presentation does not divide by zero.
  float designW = static_cast<float>(std::max(fSource->PresentationWidth(), 1));
  float designH = static_cast<float>(std::max(fSource->PresentationHeight(), 1));
  // Example: an area 1600 wide over an 800-wide design sets kScaleX to 200.
  props->Values[kScaleX] = static_cast<float>(fArea.Width) * 100 / designW;
  props->Values[kScaleY] = static_cast<float>(fArea.Height) * 100 / designH;
  slide.SetOrigin({static_cast<float>(fWindowWidth) / 2, static_cast<float>(fWindowHeight) / 2, 0});
  slide.MarkChanged();
}

TRef<TVivSlide> TSlideProducer::CreateSlide(int64_t index, TRef<TVivFilter>& filter) {
  // Reset first, so the caller never keeps an older filter on failure or for the lead-in.
  filter.Reset();
  TRef<TVivSlide> slide;
  try {
    if (index < 0) {
      // The lead-in runs from kLeadInStart to slide 0's in-effect time, or to 0 with no slides.
      double out = fSource->SlideCount() > 0 ? fSource->Timeline().Record(0).InEffectTime : 0;
      slide = MakeRef<TVivSlide>(fHost, -1);
      slide->LoadLeadIn(*fSource, kLeadInStart, out);
      ScaleToSlideArea(*slide);
      return slide;
    }
    int32_t n = fSource->SlideCount();
    VIV_ASSERT(n > 0, "No Slides in Presentation");
    // Example: index 12 of 5 slides builds slide 2. A slide without its section gives null without
    // a log line.
    auto i = static_cast<int32_t>(index % n);
    if (!fSource->SlideSection(i)) return nullptr;
    slide = MakeRef<TVivSlide>(fHost, i);
    slide->Load(*fSource);
    ScaleToSlideArea(*slide);
    auto made = MakeRef<TVivFilter>();
    TEffectChoice choice = fSource->ChooseEffect(i);
    made->Effect = choice.Effect;
    made->TransitionTime = choice.Time;
    made->Smoothing = static_cast<float>(choice.Smoothing);
    made->EffectSlides = fEffectSlides;
    slide->TransitionFilter = made;
    filter = made;
    return slide;
  } catch (const std::exception& error) {
    LogLine(std::string("Slide ") + std::to_string(index) + " not built: " + error.what());
    filter.Reset();
    return nullptr;
  }
}

TRef<TDrawContainer> TSlideProducer::CreateContainer(int64_t index) {
  VIV_ASSERT(fTiming, "TSlideProducer.CurrentTiming not Assigned");
  auto container = MakeRef<TDrawContainer>();
  container->Timing = fTiming;
  container->Index = index;
  fSource->Timeline().GetSlideInfo(index, container->Info);
  LogLine("....................................... " + std::to_string(index));
  int32_t n = fSource->SlideCount();
  // Example: 5 slides of a 60 s show, index 12 gives 2 * 60 = 120. Indexes below n, the lead-in
  // included, keep 0.
  if (index >= n && n > 0)
    container->RepetitionOffset =
        static_cast<double>(index / n) * fSource->Timeline().ShowDuration();
  container->Slide = CreateSlide(index, container->Filter);
  return container;
}

TIniSection* TSlideProducer::DialogSection(const std::string& name) const {
  TIniFile& project = fSource->Project();
  auto section = [&](const std::string& middle) {
    return project.FindSection("dialog_" + middle + "_");
  };
  // Scans dialog_1_, dialog_2_, ... until a section is missing and returns the first with help=1.
  if (SameText(name, "help")) {
    for (int32_t n = 1;; ++n) {
      TIniSection* candidate = section(std::to_string(n));
      if (!candidate) return nullptr;
      if (candidate->ReadText("help") == "1") return candidate;
    }
  }
  TIniSection* main = fSource->MainSection();
  int32_t count = main ? main->ReadInteger("opt_customdialogscount", 0) : 0;
  // There cannot be more dialog names than keys.
  if (main) count = static_cast<int32_t>(std::min<size_t>(std::max(count, 0), main->Count()));
  for (int32_t n = 1; n <= count; ++n)
    if (main->ReadText("custom_dialog" + std::to_string(n)) == name)
      return section(std::to_string(n));
  // Without a matching custom_dialogN key, the name itself forms the section name.
  return section(name);
}

TRef<TVivDialog> TSlideProducer::CreateDialog(const std::string& name) {
  TIniSection* section = DialogSection(name);
  if (!section) return nullptr;
  try {
    auto dialog = MakeRef<TVivDialog>(fHost, -1);
    // A dialog pauses unless DialogPause is set to something other than "1".
    dialog->Pause = section->ReadText("DialogPause", "1") == "1";
    dialog->Name = name;
    // It starts at opacity scale 0 and is animated to time 0 only after loading and scaling.
    dialog->SetOpacityScale(0);
    dialog->LoadDialog(*fSource, *section);
    ScaleToSlideArea(*dialog);
    dialog->AnimateSlide(0);
    return dialog;
  } catch (const std::exception& error) {
    LogLine("Dialog " + name + " not built: " + error.what());
    return nullptr;
  }
}

}  // namespace viv
