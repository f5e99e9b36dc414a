// Frames of a show drawn off screen at any show time, without threads: the
// slide loader's cache filled in place, the frame composed and drawn as the
// player composes and draws it. For snapshots, frame sequences and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/composition/frame_composition.h"
#include "engine/composition/third_slide.h"
#include "engine/loading/slide_loader.h"
#include "image/bitmap.h"
#include "render/device/draw_target.h"
#include "render/drawer/root_item.h"
#include "render/drawer/t3d_drawer.h"

namespace viv {

struct TFrameReport {
  double Time = 0;
  std::vector<int64_t> Slides;  // container indexes drawn
  bool Transition = false;
  std::string TransitionClass;
  double Progress = 0;
};

class TFrameRenderer {
 public:
  // A window of width x height; the slide area follows the show's aspect rules.
  TFrameRenderer(TRef<TVivSource> source, int32_t width, int32_t height, bool cover = false);
  ~TFrameRenderer();
  TFrameRenderer(const TFrameRenderer&) = delete;
  TFrameRenderer& operator=(const TFrameRenderer&) = delete;

  // The frame at a show time (32-bit, the window's size); none when the
  // device cannot draw it.
  TRef<TBitmap> Render(double time, TFrameReport* report = nullptr);

  TVivSlideLoader& Loader() const { return *fLoader; }
  T3DDrawer& Drawer() const { return *fDrawer; }
  TThirdSlide& Overlay() const { return *fOverlay; }
  const std::vector<TRef<TDrawContainer>>& SlideList() const { return fSlideList; }

 private:
  TRef<TVivSlideLoader> fLoader;
  TRef<TThirdSlide> fOverlay;
  TRef<TRootItem> fRoot;
  TRef<TOffscreenTarget> fTarget;
  TRef<T3DDrawer> fDrawer;
  std::vector<TRef<TDrawContainer>> fSlideList;  // as the engine holds it
  int32_t fWidth, fHeight;
};

}  // namespace viv
