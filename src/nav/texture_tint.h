// Colour changes of bar textures: the show's hue shift and the grey look of
// buttons that ask for it.
#pragma once

#include <cstdint>

#include "image/bitmap.h"

namespace viv {

// One 0xAARRGGBB texel with its hue turned by degrees (saturation, value and
// alpha kept).
uint32_t HueShiftedTexel(uint32_t argb, int32_t degrees);
// Argb32 copies; a shift of a multiple of 360 returns the source itself.
TRef<TBitmap> HueShifted(TRef<TBitmap> source, int32_t degrees);
// Grey by luma (0.299 R + 0.587 G + 0.114 B), alpha kept.
TRef<TBitmap> Greyed(const TBitmap& source);

}  // namespace viv
