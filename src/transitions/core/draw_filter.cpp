/*
 * Keeps a filter's area, edge, duration and time consistent, and routes both kinds of slide source
 * to Draw through a TTileTarget.
 */
#include "transitions/core/draw_filter.h"

#include <algorithm>

#include "render/device/screen.h"
#include "render/textures/render_target_pool.h"

namespace viv {

void TDrawFilter::Initialise(const TPixelRect& area, double edgeWidth, double duration) {
  fArea = area;
  fEdge = std::max(edgeWidth, 0.0);
  fDuration = std::max(duration, 0.0);
  // A zero duration gives a zero inverse, so Progress stays 0 and nothing divides by zero.
  fInverse = fDuration > 0 ? 1 / fDuration : 0;
  fTime = std::clamp(fTime, 0.0, fDuration);
  // The edge is kept as a fraction of the width so that Prepare can rescale it. Example: 40 pixels
  // on an 800-pixel area gives 0.05, and a later 1200-pixel area then gets 60.
  if (area.Width() > 0 && area.Height() > 0) fSmoothing = fEdge / area.Width();
  fInitialised = true;
  Setup();
}

void TDrawFilter::SetTime(double time) { fTime = std::clamp(time, 0.0, fDuration); }

void TDrawFilter::Reset() { fTime = 0; }

void TDrawFilter::Prepare(const TPixelRect& target, double progress) {
  if (!fInitialised || target != fArea) Initialise(target, fSmoothing * target.Width(), fDuration);
  SetTime(progress * fDuration);
}

bool TDrawFilter::DrawSlide(TSlideEffecter& effecter, TRenderTargetTexture& slide, bool second) {
  T3DRenderer* renderer = effecter.Screen().Renderer();
  T3DTexture* texture = renderer ? slide.GetTexture(*renderer) : nullptr;
  // With no renderer or no texture, nothing is drawn and false is returned.
  if (!texture) return false;
  TTileTarget target(effecter.Screen(), *texture, fArea, fTileSize);
  return Draw(target, second);
}

bool TDrawFilter::DrawTiles(T3DScreen& screen, const TSlideTiles& slide, bool second) {
  TTileTarget target(screen, fArea, slide);
  return Draw(target, second);
}

}  // namespace viv
