// Turns a slide's effect record into the drawing filter that shows its
// transition.
#pragma once

#include "render/device/device.h"
#include "show/viv_effect.h"
#include "transitions/core/draw_filter.h"
#include "transitions/real_slide_filter.h"

namespace viv {

// The filter a description names, with its parameters, not yet initialised;
// none for a class this player does not know.
TRef<TDrawFilter> CreateDrawFilter(const TFilterDescription& description);

// The filter of an effect for a slide area (target pixels), initialised with
// the edge width area width × smoothing and the duration (ms); none when the
// effect's flags select nothing. An effect slide is built with the context.
TRef<TDrawFilter> CreateTransitionFilter(const TVivEffect& effect, const TPixelRect& area,
                                         double smoothing, double duration,
                                         TEffectSlideContext* context = nullptr);

}  // namespace viv
