// What the drawer needs of a transition between two slides: how the filter
// takes part in the drawing order, and how it draws a slide that the
// effecter has rendered into a texture.
#pragma once

#include <vector>

#include "base/ref_object.h"
#include "model/objects/viv_object.h"
#include "render/device/device.h"
#include "render/textures/render_target_pool.h"

namespace viv {

class T3DScreen;

// One texture of a slide drawn through a filter, covering a rectangle of it.
struct TSlideTile {
  TRectF Rect;  // target pixels of the slide it shows
  T3DTexture* Texture = nullptr;
  // Texture coordinates of a slide point (u, v): (u × ScaleU + OffsetU, v × ScaleV + OffsetV).
  float ScaleU = 0, OffsetU = 0, ScaleV = 0, OffsetV = 0;
};

// A slide held in textures without a pass of its own: the tiles of the one
// picture it shows, cut into cells between the cuts (target pixels,
// ascending, the slide area's edges first and last), row by row.
struct TSlideTiles {
  std::vector<float> ColumnCuts, RowCuts;
  std::vector<TSlideTile> Tiles;
};

// Renders slides into full-size render targets for a transition and keeps
// them until the frame is over.
class TSlideEffecter {
 public:
  TSlideEffecter(T3DScreen& screen, TRenderTargetManager& pool) : fScreen(screen), fPool(pool) {}
  TSlideEffecter(const TSlideEffecter&) = delete;
  TSlideEffecter& operator=(const TSlideEffecter&) = delete;

  T3DScreen& Screen() const { return fScreen; }
  // A render target of the frame's size, cleared to transparent; kept until Reset.
  TRenderTargetTexture* NewTarget();
  // Draws the item into a new target through draw (the drawer's nested
  // drawing); the frame's own target is restored afterwards.
  template <class TDraw>
  TRenderTargetTexture* Render(TDraw&& draw) {
    TRenderTargetTexture* target = NewTarget();
    if (!target) return nullptr;
    draw();
    RestoreFrame();
    return target;
  }
  // Draws a target over the whole frame with an alpha (0 to 255).
  bool DrawWhole(TRenderTargetTexture& target, uint8_t alpha);
  // The targets go back to their pool.
  void Reset();
  const std::vector<TRef<TRenderTargetTexture>>& Targets() const { return fTargets; }

 private:
  void RestoreFrame();

  T3DScreen& fScreen;
  TRenderTargetManager& fPool;
  std::vector<TRef<TRenderTargetTexture>> fTargets;
  std::vector<T3DTexture*> fReturnTo;  // what each render drew over
};

class TTransitionFilter : public TRefObject {
 public:
  enum class TKind : uint8_t {
    SlideEffect,  // animates the slides' foregrounds only
    TwoSlides,    // both slides drawn through the filter
    Overturn,     // the old slide, then the new one, through the filter
    Push,         // the old slide displaced, the new one through the filter
    Plain,        // the old slide as it is, the new one through the filter
  };
  virtual TKind Kind() const = 0;
  virtual bool Reversed() const { return false; }
  virtual double Progress() const = 0;
  // Progress at or past this ends the transition.
  virtual double EndProgress() const { return 1; }
  // The displacement of the old slide of a push, in target pixels.
  virtual TPointF PushOffset() const { return {}; }

  // Makes the filter's drawing object for the target (once) and gives it the progress.
  virtual void Prepare(const TPixelRect& target, double progress) = 0;
  // Draws a slide rendered into a texture with the filter's geometry;
  // second: the slide is the new one.
  virtual bool DrawSlide(TSlideEffecter& effecter, TRenderTargetTexture& slide, bool second) = 0;
  // Whether the filter shows every pixel of a slide where it lies (or the
  // whole slide shifted), only with an opacity: such a slide may be drawn
  // from its picture's own textures instead of a render target.
  virtual bool DrawsInPlace() const { return false; }
  // Draws a slide held in textures with the filter's geometry (DrawsInPlace filters).
  virtual bool DrawTiles(T3DScreen&, const TSlideTiles&, bool) { return false; }

  // Slide effects: the effect flag each slide gets while it is rendered, the
  // drawing of both rendered slides, and the slide drawn on top afterwards.
  virtual bool SlideEffectFlag() const { return true; }
  virtual bool DrawEffect(TSlideEffecter& effecter, TRenderTargetTexture& a,
                          TRenderTargetTexture& b) {
    return DrawSlide(effecter, a, false) && DrawSlide(effecter, b, true);
  }
  virtual TDrawItem* HeldSlide() { return nullptr; }
};

}  // namespace viv
