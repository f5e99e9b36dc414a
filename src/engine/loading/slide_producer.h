// Builds what the slide cache holds: the slide area, containers for any
// slide index (the lead-in before the show, repetitions after it) and dialog
// pages by name.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/ref_object.h"
#include "engine/composition/slide_area.h"
#include "engine/composition/viv_filter.h"
#include "engine/loading/picture_tasks.h"
#include "engine/loading/timing.h"
#include "model/objects/viv_slide.h"
#include "model/slide_host.h"
#include "show/slide_timeline.h"
#include "show/viv_source.h"

namespace viv {

// One cache entry: a built slide with its times and the transition into it.
class TDrawContainer : public TRefObject {
 public:
  const TCurrentTiming* Timing = nullptr;
  TRef<TVivSlide> Slide;  // none when the slide failed to build
  TSlideInfo Info;        // the repetition offset applied
  double RepetitionOffset = 0;
  TRef<TVivFilter> Filter;  // none for the lead-in
  int64_t Index = 0;        // -1 lead-in; N and above: later repetitions
  // Set by the loader when it takes on decoding the slide's pictures ahead.
  bool PicturesDecoded = false;
  // Set by the loader once it has decoded them; whoever draws makes their
  // textures only then, rather than decode them itself or wait on the loader.
  std::atomic<bool> PicturesReady{false};
  // Set by whoever draws once it made the slide's textures to fill ahead,
  // and once it let go of them when the slide left.
  bool ResourcesPrepared = false;
  bool ResourcesReleased = false;

  double Now() const { return Timing ? Timing->CurrentTime() : 0; }
};

// What a new container's slide does before it is first drawn: its largest
// drawn sizes, from which its pictures' texture sizes follow.
void PreloadContainer(TDrawContainer& container);

struct TVisibleRange {
  int64_t First = 0, Last = 0;
  friend bool operator==(const TVisibleRange&, const TVisibleRange&) = default;
};

class TSlideProducer : public TRefObject {
 public:
  static constexpr double kLeadInStart = -1073741823;

  explicit TSlideProducer(TRef<TVivSource> source);

  TVivSource& Source() const { return *fSource; }
  TVivSlideHost& Host() const { return *fHost; }
  // The host's background pictures (shadows); whoever draws hands them over
  // with Deliver.
  TBackgroundPictureQueue& PictureQueue() const { return *fPictureQueue; }

  // The window's client size and the cover flag; the slide area follows.
  void SetWindow(int32_t width, int32_t height, bool cover);
  const TSlideArea& SlideArea() const { return fArea; }
  int32_t WindowWidth() const { return fWindowWidth; }
  int32_t WindowHeight() const { return fWindowHeight; }
  // The camera the slides' 3D objects are seen from.
  TVec3 EyePosition() const;

  void SetCurrentTiming(const TCurrentTiming* timing) { fTiming = timing; }
  const TCurrentTiming* CurrentTiming() const { return fTiming; }

  // The slides visible at t; moves the search cursor along.
  TVisibleRange VisibleRange(double time);
  // Raises "TSlideProducer.CurrentTiming not Assigned" without a clock.
  TRef<TDrawContainer> CreateContainer(int64_t index);
  // The slide of index i >= 0 (taken modulo the slide count) with its
  // transition, or the lead-in for i < 0; none when it fails to build.
  TRef<TVivSlide> CreateSlide(int64_t index, TRef<TVivFilter>& filter);
  // A dialog page by name ("help" finds the help dialog); none without its section.
  TRef<TVivDialog> CreateDialog(const std::string& name);

 protected:
  void Cleanup() override;

 private:
  double ShowAspect() const;
  void ScaleToSlideArea(TVivSlide& slide) const;
  TIniSection* DialogSection(const std::string& name) const;

  TRef<TVivSource> fSource;
  TRef<TVivSlideHost> fHost;
  TRef<TBackgroundPictureQueue> fPictureQueue;
  TRef<TEffectSlideContext> fEffectSlides;
  int32_t fWindowWidth = 0, fWindowHeight = 0;
  double fHorizontalScale = 100, fVerticalScale = 100;
  bool fCover = false;
  bool fFixedSize = false;
  TSlideArea fArea;
  const TCurrentTiming* fTiming = nullptr;
  int64_t fCursor = 0;
};

}  // namespace viv
