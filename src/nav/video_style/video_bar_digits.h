// The time digits of a video-style bar whose description brings no digit
// pictures of its own: seven-segment glyphs drawn by the player.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/ref_object.h"
#include "image/bitmap.h"

namespace viv {

// The glyphs of a digit strip, one every glyph width, in this order.
inline constexpr std::string_view kVideoBarGlyphs = "0123456789:";

// Where a character of a time text is in the strip (-1: not there).
int32_t VideoBarGlyphIndex(char c);

// A strip of the glyphs, each `width` by `height` pixels (limited to 2 ...
// 512), in `colour` (0xAARRGGBB) on transparent black.
TRef<TBitmap> MakeVideoBarDigits(int32_t width, int32_t height, uint32_t colour);

}  // namespace viv
