/*
 * Test helpers that draw transition frames off screen. Open makes the target, the GL drawer and
 * two single-colour slides, and must run before Frame or Draw, which use its size and drawer.
 * Frame initialises the filter over the whole target; Draw sets its time, puts both slides under a
 * root item carrying the filter, draws and reads the frame back.
 */
#include "transition_frames.h"

#include <cstdlib>
#include <fstream>

#include "image/loaders/png_loader.h"
#include "render/drawer/device_drawer.h"
#include "render/drawer/root_item.h"
#include "render/gl/gl_engine.h"

namespace viv::test {

void TRectSlide::Draw(TObjectDrawer& drawer) {
  // A reference dynamic_cast throws std::bad_cast if the drawer is not a device drawer.
  auto& device = dynamic_cast<TDeviceDrawer&>(drawer);
  constexpr int kSolid = 8;
  for (const TRect& r : fRects)
    device.DrawBox({r.Left, r.Top, 0}, {r.Right - r.Left, r.Bottom - r.Top},
                   {kSolid, r.Colour, r.Colour, 100, 0}, {0, 1, 0}, {1, 0, 0});
}

void TransitionFrames::Open(int32_t width, int32_t height) {
  fWidth = width;
  fHeight = height;
  fTarget = MakeRef<TOffscreenTarget>(width, height);
  fDrawer = MakeRef<T3DDrawer>(CreateGLEngine());
  fDrawer->PresentFrames = false;
  fDrawer->BindTarget(fTarget);
  auto w = static_cast<float>(width), h = static_cast<float>(height);
  fOld = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, w, h, kOldColour}});
  fNew = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, w, h, kNewColour}});
}

TRef<TBitmap> TransitionFrames::Frame(TDrawFilter& filter, double progress) {
  filter.Initialise({0, 0, fWidth, fHeight}, fEdge, 1000);
  return Draw(filter, progress);
}

TRef<TBitmap> TransitionFrames::Draw(TDrawFilter& filter, double progress) {
  // Progress scales the filter's duration: with Frame's 1000 ms, progress 0.25 sets time 250.
  filter.SetTime(progress * filter.Duration());
  auto root = MakeRef<TRootItem>();
  root->Items = {fOld, fNew, nullptr};
  root->Filter = TRef<TTransitionFilter>(&filter);
  class TFrame : public TDrawItem {
   public:
    explicit TFrame(TRootItem& root) : fRoot(root) {}
    bool IsChanged() const override { return true; }
    void Draw(TObjectDrawer& drawer) override {
      // Clearing to opaque black first means a pixel neither slide covers reads 0xFF000000.
      dynamic_cast<TDeviceDrawer&>(drawer).Clear(0xFF000000, false);
      drawer.DrawItem(fRoot);
    }
    void FrameDone(TObjectDrawer&) override {}

   private:
    TRootItem& fRoot;
  };
  auto frame = MakeRef<TFrame>(*root);
  EXPECT_TRUE(fDrawer->DrawItem(*frame));
  return fDrawer->CaptureBitmap();
}

double TransitionFrames::NewShare(const TBitmap& frame, int32_t x, int32_t y) {
  // The low byte is blue, so kNewColour gives 1 and kOldColour gives 0.
  return (frame.Pixel(x, y) & 0xFF) / 255.0;
}

void TransitionFrames::Keep(const TBitmap& frame, const std::string& name) {
  const char* folder = std::getenv("VIV_TRANSITION_FRAMES");
  // With the variable unset or empty nothing is written.
  if (!folder || !*folder) return;
  std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary) << EncodePng(frame);
}

}  // namespace viv::test
