/*
 * Chooses the page orientation and fits a picture into an area with integer arithmetic.
 */
#include "viewer/printing/print_layout.h"

namespace viv {

TPageOrientation OrientationFor(int32_t pictureWidth, int32_t pictureHeight) {
  return pictureWidth > pictureHeight ? TPageOrientation::Landscape : TPageOrientation::Portrait;
}

TPagePlacement FitOnPage(int32_t pictureWidth, int32_t pictureHeight, int64_t pageWidth,
                         int64_t pageHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return {};
  TPagePlacement placed;
  // Products are done in 64 bits; e.g. 800 x 600 into 20000 x 28700 gives width 38266, too wide,
  // so 20000 x 15000 at top 6850.
  placed.Width = pictureWidth * pageHeight / pictureHeight;
  if (placed.Width < pageWidth) {
    placed.Height = pageHeight;
  } else {
    placed.Width = pageWidth;
    placed.Height = pictureHeight * pageWidth / pictureWidth;
  }
  placed.Left = (pageWidth - placed.Width) / 2;
  placed.Top = (pageHeight - placed.Height) / 2;
  return placed;
}

}  // namespace viv
