// The base of every drawing filter: the slide area, the soft edge's width,
// the duration and the current time, from which the progress follows.
#pragma once

#include "render/drawer/transition_filter.h"
#include "transitions/core/tile_target.h"

namespace viv {

class TDrawFilter : public TTransitionFilter {
 public:
  // Gives the filter its area (target pixels), edge width (pixels) and
  // duration (ms); the geometry is made again for them.
  void Initialise(const TPixelRect& area, double edgeWidth, double duration);
  // The time into the transition (ms), limited to 0 ... duration.
  void SetTime(double time);
  // Called again when the whole filter starts over (a slide shown anew).
  virtual void Reset();

  // The edge width follows the area's width by this fraction when the
  // drawer hands over an area of another size.
  void SetSmoothing(double smoothing) { fSmoothing = smoothing; }

  const TPixelRect& Area() const { return fArea; }
  double EdgeWidth() const { return fEdge; }
  double Duration() const { return fDuration; }
  double Time() const { return fTime; }
  bool Initialised() const { return fInitialised; }
  void SetReversed(bool reversed) { fReverse = reversed; }
  // The largest tile of the slides drawn through the filter (pixels a side).
  void SetTileSize(int32_t size) { fTileSize = size; }

  bool Reversed() const override { return fReverse; }
  double Progress() const override { return fTime * fInverse; }
  // A transition of no length is over at once.
  double EndProgress() const override { return fDuration > 0 ? 1 : 0; }
  TKind Kind() const override { return TKind::Plain; }
  void Prepare(const TPixelRect& target, double progress) override;
  bool DrawSlide(TSlideEffecter& effecter, TRenderTargetTexture& slide, bool second) override;
  bool DrawTiles(T3DScreen& screen, const TSlideTiles& slide, bool second) override;
  bool SlideEffectFlag() const override { return false; }

  // Draws a slide through the filter at the current progress.
  virtual bool Draw(TTileTarget& target, bool second) = 0;

 protected:
  // The area or edge changed: geometry that depends on them is made again.
  virtual void Setup() {}

  TPixelRect fArea;
  double fEdge = 0;
  double fDuration = 0;
  double fInverse = 0;
  double fTime = 0;
  bool fReverse = false;

 private:
  double fSmoothing = 0;
  bool fInitialised = false;
  int32_t fTileSize = TTileTarget::kTileSize;
};

}  // namespace viv
