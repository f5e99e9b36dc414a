#include "engine/composition/window_dialog_layer.h"

#include "image/bitmap_store.h"
#include "render/drawer/device_drawer.h"

namespace viv {

void TWindowDialogLayer::Set(TRef<TBitmap> picture, const TPixelRect& place) {
  bool shown = picture && picture->Width() > 0 && picture->Height() > 0 && !place.IsEmpty();
  // A new store each time: its textures are made from this picture, not an
  // earlier one.
  fPicture = shown ? MakeRef<TWrapperBitmapStore>("window dialog", std::move(picture), "generated")
                   : nullptr;
  fPlace = shown ? place : TPixelRect{};
  fChanged = true;
}

void TWindowDialogLayer::Draw(TDeviceDrawer& device) const {
  if (!fPicture) return;
  TImageDrawParams params;
  params.Opacity = 100;
  // One picture pixel on one window pixel: no blur of its text and edges.
  params.Filtering = TDrawFiltering::Nearest;
  auto l = static_cast<float>(fPlace.Left), t = static_cast<float>(fPlace.Top);
  auto w = static_cast<float>(fPlace.Width()), h = static_cast<float>(fPlace.Height());
  device.DrawImage(*fPicture, {l, t, 0}, params, {0, h, 0}, {w, 0, 0}, {1, 1});
}

}  // namespace viv
