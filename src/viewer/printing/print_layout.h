// Where a picture goes on a printed page: fitted whole, keeping its
// proportions, centred, on a page turned to the picture's shape.
#pragma once

#include <cstdint>

namespace viv {

enum class TPageOrientation { Portrait, Landscape };

// Landscape for a picture wider than high, portrait otherwise.
TPageOrientation OrientationFor(int32_t pictureWidth, int32_t pictureHeight);

struct TPagePlacement {
  int64_t Left = 0, Top = 0, Width = 0, Height = 0;  // in the page's units
  bool operator==(const TPagePlacement&) const = default;
};

// width = picture width x page height / picture height; when that is less
// than the page width the height is the page height, otherwise the width is
// the page width and height = picture height x page width / picture width
// (integer multiply-divide); centred by (page - size) / 2 on each axis.
// An empty picture or page places nothing (all zero).
TPagePlacement FitOnPage(int32_t pictureWidth, int32_t pictureHeight, int64_t pageWidth,
                         int64_t pageHeight);

}  // namespace viv
