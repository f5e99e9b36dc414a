#include "engine/composition/frame_renderer.h"

#include <chrono>
#include <thread>

#include "render/gl/gl_engine.h"

namespace viv {
namespace {

// A slide that will never build stays a gap; never more passes than this.
constexpr int kMaxPasses = 2 * TSlideCache::kMaxCapacity;
// How long a frame waits for the pictures made in the background.
constexpr auto kMaxPictureWait = std::chrono::milliseconds(20000);
constexpr auto kPictureWaitStep = std::chrono::milliseconds(2);

}  // namespace

TFrameRenderer::TFrameRenderer(TRef<TVivSource> source, int32_t width, int32_t height, bool cover)
    : fWidth(width), fHeight(height) {
  fLoader = MakeRef<TVivSlideLoader>(std::move(source), TSlideCache::kMaxCapacity, width, height);
  fLoader->DirectDispatch = [this](TRef<TSlideData> data) { fSlideList = data->Containers(); };
  fLoader->SetContainerCreated(&PreloadContainer);
  fLoader->SetOutputSize(width, height, cover);
  fOverlay = MakeRef<TThirdSlide>(fLoader->Producer(), width, height);
  fRoot = MakeRef<TRootItem>();
  fRoot->BackgroundColour = fOverlay->BackgroundColour;
  fRoot->SharpenAmount = static_cast<float>(fLoader->Source().UnsharpAmount());
  fTarget = MakeRef<TOffscreenTarget>(width, height);
  fDrawer = MakeRef<T3DDrawer>(CreateGLEngine());
  fDrawer->PresentFrames = false;
  fDrawer->BindTarget(fTarget);
  fLoader->Producer().Host().WaitForVideoFrames = true;
}

TFrameRenderer::~TFrameRenderer() {
  // Slides and their textures go while the drawer still exists.
  fSlideList.clear();
  fRoot.Reset();
  fOverlay.Reset();
  fLoader.Reset();
  if (fDrawer) fDrawer->Close();
}

TRef<TBitmap> TFrameRenderer::Render(double time, TFrameReport* report) {
  fLoader->Timing().SetCurrentTime(time);
  fLoader->Timing().SetDrawTime(time);
  for (int pass = 0; pass < kMaxPasses && fLoader->Pass(); ++pass) {
  }
  fOverlay->Update(time);
  const TSlideArea& area = fLoader->SlideArea();
  TComposedFrame composed;
  bool something = ComposeFrame(*fRoot, fSlideList, fOverlay.Get(), area.Rect, &composed);
  if (something) fRoot->PrepareFrame(*fDrawer, time);
  // What the slides asked for in the background is in the frame, as the
  // player shows it a moment later.
  TBackgroundPictureQueue& pictures = fLoader->Producer().PictureQueue();
  for (auto waited = std::chrono::milliseconds(0);
       pictures.Pending() > pictures.Finished() && waited < kMaxPictureWait;
       waited += kPictureWaitStep)
    std::this_thread::sleep_for(kPictureWaitStep);
  pictures.Deliver();
  if (report) {
    *report = {};
    report->Time = time;
    report->Slides = composed.Shown;
    if (composed.Filter && fRoot->Filter) {
      report->Transition = true;
      report->Progress = fRoot->Filter->Progress();
      if (composed.Filter->Effect) {
        if (auto description =
                DescribeFilter(*composed.Filter->Effect, area.Rect.Width(), area.Rect.Height()))
          report->TransitionClass = description->ClassName;
      }
    }
  }
  if (!something) {
    // Nothing visible: the overlay alone, over the background.
    fRoot->Items = {fOverlay};
  }
  const TPixelRect& rect = area.Rect;
  fDrawer->SetViewRect(rect);
  fDrawer->SetCamera(fLoader->Producer().Host().Camera());
  fDrawer->SetLogicalView({static_cast<float>(rect.Left), static_cast<float>(rect.Top),
                           static_cast<float>(rect.Right), static_cast<float>(rect.Bottom)},
                          {static_cast<float>(rect.Width()), static_cast<float>(rect.Height())},
                          false, {1, 1, 1});
  TFrameItem frame(*fRoot, fRoot->BackgroundColour);
  auto bitmap = MakeRef<TBitmap>(fWidth, fHeight, TPixelFormat::Argb32);
  // Off screen the frame stays in the target after the scene ends.
  bool drawn = fDrawer->DrawItem(frame) && fDrawer->CaptureFrame(*bitmap);
  return drawn ? bitmap : nullptr;
}

}  // namespace viv
