/*
 * Turns a slide's transition into a progress value and a drawing filter, which is made once per
 * area and reused each frame; a failed build leaves no filter.
 */
#include "engine/composition/viv_filter.h"

#include <algorithm>

#include "base/log.h"
#include "transitions/transition_factory.h"

namespace viv {

double TVivFilter::Progress() const {
  if (TransitionTime <= 0) return 1;
  // For example, 500 ms into a 2000 ms transition gives 0.25.
  return std::clamp(CurrentTransitionTime / TransitionTime, 0.0, 1.0);
}

TTransitionFilter* TVivFilter::DrawingFilter(const TPixelRect& area) {
  if (!HasEffect()) return nullptr;
  if (!fMade || area != fArea) {
    // Set before the attempt, so a failed build is not retried every frame until the area changes.
    fMade = true;
    fArea = area;
    fDrawing.Reset();
    try {
      fDrawing =
          CreateTransitionFilter(*Effect, area, Smoothing, TransitionTime, EffectSlides.Get());
    } catch (const std::exception& error) {
      // Without its filter the slide comes with a cut.
      LogLine(std::string("Transition filter not made: ") + error.what());
    }
  }
  if (fDrawing) fDrawing->SetTime(std::clamp(CurrentTransitionTime, 0.0, TransitionTime));
  return fDrawing.Get();
}

}  // namespace viv
