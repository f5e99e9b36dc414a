// A slide's transition: the chosen effect, its length and softness, the time
// into it on this frame, and the drawing filter made from it on first use.
#pragma once

#include "base/ref_object.h"
#include "render/device/device.h"
#include "render/drawer/transition_filter.h"
#include "show/viv_effect.h"
#include "transitions/core/draw_filter.h"
#include "transitions/real_slide_filter.h"

namespace viv {

class TVivFilter : public TRefObject {
 public:
  TRef<TVivEffect> Effect;  // none: the slide comes with a cut
  double TransitionTime = 0;
  float Smoothing = 0;
  // Show time minus the slide's start; set per frame by the composition.
  double CurrentTransitionTime = 0;
  // The show a custom effect's slide is built with.
  TRef<TEffectSlideContext> EffectSlides;

  bool HasEffect() const { return Effect != nullptr && TransitionTime > 0; }
  // 0 to 1 over the transition time.
  double Progress() const;
  // The drawing filter for the area, made on first use (again when the area
  // changes), at the current transition time; none without an effect or when
  // the effect's flags select nothing.
  TTransitionFilter* DrawingFilter(const TPixelRect& area);

 private:
  TRef<TDrawFilter> fDrawing;
  TPixelRect fArea;
  bool fMade = false;
};

}  // namespace viv
