// A dialog of the player's window (the print dialog, message boxes) drawn over
// the show: the window paints it, the overlay puts its picture, pixel for
// pixel, at its place in the window, above everything else.
#pragma once

#include "container/picture_store.h"
#include "image/bitmap.h"
#include "render/device/device.h"

namespace viv {

class TDeviceDrawer;

class TWindowDialogLayer {
 public:
  // No picture (or an empty place): no dialog.
  void Set(TRef<TBitmap> picture, const TPixelRect& place);
  bool Shown() const { return bool(fPicture); }
  const TPixelRect& Place() const { return fPlace; }
  bool IsChanged() const { return fChanged; }
  void Draw(TDeviceDrawer& device) const;
  void FrameDone() { fChanged = false; }

 private:
  TRef<TPictureStore> fPicture;
  TPixelRect fPlace;
  bool fChanged = false;
};

}  // namespace viv
