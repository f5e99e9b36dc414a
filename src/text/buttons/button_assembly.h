// Assembling a button picture from the nine pieces of a state, and its colour
// adjustment in HSL.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/ref_object.h"
#include "image/bitmap.h"
#include "text/buttons/button_theme.h"

namespace viv {

// True once the picture is no longer needed; the work then ends early.
using TStopQuery = std::function<bool()>;

// The 32-bit pictures of the pieces, in key order; each must be the template's
// size (the caller checks).
using TButtonPieceBitmaps = std::array<const TBitmap*, kButtonPieceCount>;

// The order in which pieces are drawn: the stretched middle first, the corners last.
inline constexpr std::array<TButtonPiece, kButtonPieceCount> kButtonDrawOrder = {
    TButtonPiece::Center,   TButtonPiece::Top,         TButtonPiece::Bottom,
    TButtonPiece::Left,     TButtonPiece::Right,       TButtonPiece::LeftTop,
    TButtonPiece::RightTop, TButtonPiece::RightBottom, TButtonPiece::LeftBottom};

// A width x height picture (height: the template's), cleared, with the pieces
// copied in: corners and side edges keep their size, the top and bottom edges
// and the centre repeat their piece's first column across the middle. Nothing
// is read or written outside a picture, whatever the rectangles say; a width
// below the side pieces puts the right ones over the left ones. The stop
// query is asked after each column; once it says stop, every piece still to
// come draws its first column only.
TRef<TBitmap> AssembleButtonPicture(const TButtonPieces& pieces,
                                    const TButtonPieceBitmaps& pictures, int32_t width,
                                    int32_t height, const TStopQuery& stop);

// A colour on the 0-255 scale of all three components.
struct THslColour {
  int32_t H = 0, S = 0, L = 0;
  bool operator==(const THslColour&) const = default;
};
THslColour RgbToHsl(uint8_t red, uint8_t green, uint8_t blue);
// 0x00RRGGBB
uint32_t HslToRgb(const THslColour& colour);
// Hue in degrees (wrapped round the circle), saturation and lightness in
// percent (clamped to the scale).
THslColour ShiftHsl(const THslColour& colour, int32_t hue, int32_t saturation, int32_t lightness);

// Every pixel of a 32-bit picture shifted in HSL, alpha kept; nothing happens
// when all three are 0. The stop query is asked after each row.
void AdjustButtonColours(TBitmap& picture, int32_t hue, int32_t saturation, int32_t lightness,
                         const TStopQuery& stop);

}  // namespace viv
