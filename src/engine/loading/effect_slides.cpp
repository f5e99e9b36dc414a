#include "engine/loading/effect_slides.h"

#include <algorithm>
#include <cmath>

#include "model/objects/viv_slide.h"

namespace viv {
namespace {

constexpr double kDefaultEffectTime = 2000;  // "CustomEffTime" when missing
// A transition slide longer than a day is nonsense from the file.
constexpr double kMaxEffectTime = 86400000;

class TBuiltEffectSlide : public TEffectSlide {
 public:
  explicit TBuiltEffectSlide(TRef<TVivSlide> slide) : fSlide(std::move(slide)) {}
  TDrawItem& Item() override { return *fSlide; }
  void SetProgress(double progress) override {
    double start = fSlide->StartTime();
    fSlide->Animate(true,
                    start + (fSlide->NextStartTime() - start) * std::clamp(progress, 0.0, 1.0));
  }

 private:
  TRef<TVivSlide> fSlide;
};

}  // namespace

TRef<TEffectSlide> MakeEffectSlide(const TEffectSlideRequest& request) {
  auto* context = dynamic_cast<TShowEffectContext*>(request.Context);
  if (!context || !request.Section || request.Width <= 0 || request.Height <= 0) return nullptr;
  const TVivSlideHost& show = context->Host();

  // The slide's own copy of its section, with the keys it is built with over
  // the section's: the project stays as it was read, for other threads too.
  auto section = DynamicRefCast<TIniSection>(request.Section->Copy());
  if (!section) return nullptr;
  for (const auto& [key, value] : request.Keys) section->WriteText(key, value);
  double length = section->ReadReal("CustomEffTime", kDefaultEffectTime);
  if (!std::isfinite(length) || length < 0) length = kDefaultEffectTime;
  length = std::min(length, kMaxEffectTime);

  // Its own host: the slide area is its presentation, and its buffer pictures
  // are this transition's two slides.
  auto host = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&show.Accessor()), request.Width,
                                     request.Height, show.PathToButtons());
  host->SlideCount = show.SlideCount;
  host->ColourTransform = show.ColourTransform;
  host->PictureTasks = show.PictureTasks;
  host->PictureReady = show.PictureReady;
  host->SetCamera({request.Width / 2.0f, request.Height / 2.0f, show.Camera().Z});
  host->TransitionResource = request.Buffers;
  auto size = TSizeF{static_cast<float>(request.Width), static_cast<float>(request.Height)};
  host->TransitionBufferSize = [size] { return size; };

  auto slide = MakeRef<TVivSlide>(host, -1);
  slide->LoadEffect(context->Source(), section, length);
  slide->EstimateDrawnSizes();
  return MakeRef<TBuiltEffectSlide>(slide);
}

void InstallEngineServices() { SetEffectSlideMaker(&MakeEffectSlide); }

}  // namespace viv
