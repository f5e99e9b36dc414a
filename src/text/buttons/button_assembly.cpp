/*
 * Builds a button picture of any width from nine piece bitmaps of one size, then recolours it in
 * HSL. AssembleButtonPicture works out the middle rectangle from the edge pieces and asks
 * PieceSpans for each piece's column and row runs. It clips those runs with Clip and copies them
 * one 32-bit pixel at a time. AdjustButtonColours sends every pixel through RgbToHsl, ShiftHsl and
 * HslToRgb, which share the 0-255 scale and HueComponent. Both loops poll the same stop query.
 */
#include "text/buttons/button_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exceptions.h"

namespace viv {
namespace {

// A run of columns (or rows) of a piece: the loop variable v runs over
// [From, To); it reads at Fixed when set, else at v, and writes at v + Shift.
struct TSpan {
  int64_t From, To;
  bool Fixed;
  int64_t FixedAt;
  int64_t Shift;
};

// The part of the span whose reads fall inside [0, sourceSize) and writes
// inside [0, targetSize).
TSpan Clip(TSpan span, int64_t sourceSize, int64_t targetSize) {
  // A fixed read column outside the source empties the whole run, since every v would read that
  // one pixel.
  if (span.Fixed) {
    if (span.FixedAt < 0 || span.FixedAt >= sourceSize) span.To = span.From;
  } else {
    span.From = std::max<int64_t>(span.From, 0);
    span.To = std::min(span.To, sourceSize);
  }
  // Writes land at v + Shift, so v stays in [-Shift, targetSize - Shift); for example, Shift 100
  // with targetSize 200 keeps v below 100. From may end above To, which the loops treat as empty.
  span.From = std::max(span.From, -span.Shift);
  span.To = std::min(span.To, targetSize - span.Shift);
  return span;
}

// The middle of the target picture, with Right and Bottom exclusive; Right can fall below Left
// when the picture is narrower than its side edges.
struct TInner {
  int64_t Left, Top, Right, Bottom;
};

// Columns and rows of each piece as its copy rule has them.
void PieceSpans(TButtonPiece piece, const TBtnIniString& p, const TInner& in, TSpan& columns,
                TSpan& rows) {
  // Stretched runs copy source column X1 into every middle column. Kept runs copy columns one to
  // one, and the right ones are moved so that X1 lands on in.Right: a Right piece 90..100 with
  // in.Right 190 gets Shift 100.
  const TSpan stretched{in.Left, in.Right, true, p.X1, 0};
  const TSpan keptLeft{p.X1, p.X2, false, 0, 0};
  const TSpan keptRight{p.X1, p.X2, false, 0, in.Right - p.X1};
  // Middle rows are read at the row they are written to, so nothing is stretched vertically;
  // bottom rows are moved so that Y1 lands on in.Bottom.
  const TSpan middleRows{in.Top, in.Bottom, false, 0, 0};
  const TSpan ownRows{p.Y1, p.Y2, false, 0, 0};
  const TSpan bottomRows{p.Y1, p.Y2, false, 0, in.Bottom - p.Y1};
  switch (piece) {
    case TButtonPiece::Center: columns = stretched, rows = middleRows; return;
    case TButtonPiece::Top: columns = stretched, rows = ownRows; return;
    case TButtonPiece::Bottom: columns = stretched, rows = bottomRows; return;
    case TButtonPiece::Left: columns = keptLeft, rows = middleRows; return;
    case TButtonPiece::Right: columns = keptRight, rows = middleRows; return;
    case TButtonPiece::LeftTop: columns = keptLeft, rows = ownRows; return;
    case TButtonPiece::RightTop: columns = keptRight, rows = ownRows; return;
    case TButtonPiece::RightBottom: columns = keptRight, rows = bottomRows; return;
    case TButtonPiece::LeftBottom: columns = keptLeft, rows = bottomRows; return;
  }
}

constexpr int kPixelBytes = 4;

// Rounds halves away from zero.
int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

constexpr int32_t kScale = 255;
constexpr int32_t kHueTurn = 256;
// A sixth of the hue circle and a third of it, on the 0-255 scale.
constexpr double kHueSixth = 42.5;
constexpr int32_t kHueThird = 85;

// One channel from the bounds m1 and m2, with hue first wrapped once into [0, 255]. The channel
// rises over the first sixth, is m2 up to 127.5, falls over the next sixth and is m1 after that:
// hue 85 gives m2 and hue 170 gives m1.
double HueComponent(double m1, double m2, double hue) {
  if (hue < 0) hue += kScale;
  if (hue > kScale) hue -= kScale;
  if (hue < kHueSixth) return m1 + (m2 - m1) * hue / kHueSixth;
  if (hue < 3 * kHueSixth) return m2;
  if (hue < 4 * kHueSixth) return m1 + (m2 - m1) * (4 * kHueSixth - hue) / kHueSixth;
  return m1;
}

}  // namespace

TRef<TBitmap> AssembleButtonPicture(const TButtonPieces& pieces,
                                    const TButtonPieceBitmaps& pictures, int32_t width,
                                    int32_t height, const TStopQuery& stop) {
  auto picture = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  auto piece = [&](TButtonPiece which) -> const TBtnIniString& {
    return pieces[static_cast<size_t>(which)];
  };
  // For example, width 200 and a Right piece 90..100 give in.Right 190. The 64-bit sums keep large
  // rectangle values from overflowing.
  const TInner inner{
      piece(TButtonPiece::Left).X2, piece(TButtonPiece::Top).Y2,
      int64_t{width} - (int64_t{piece(TButtonPiece::Right).X2} - piece(TButtonPiece::Right).X1),
      int64_t{height} - (int64_t{piece(TButtonPiece::Bottom).Y2} - piece(TButtonPiece::Bottom).Y1)};
  bool stopped = false;
  // A later piece overwrites an earlier one where they overlap, which puts the corners on top.
  for (TButtonPiece which : kButtonDrawOrder) {
    const TBitmap& source = *pictures[static_cast<size_t>(which)];
    VIV_ASSERT(source.Format() == TPixelFormat::Argb32, "Button piece is not 32-bit");
    TSpan columns, rows;
    PieceSpans(which, piece(which), inner, columns, rows);
    columns = Clip(columns, source.Width(), width);
    rows = Clip(rows, source.Height(), height);
    for (int64_t c = columns.From; c < columns.To; ++c) {
      int64_t sourceColumn = columns.Fixed ? columns.FixedAt : c;
      int64_t targetColumn = c + columns.Shift;
      for (int64_t r = rows.From; r < rows.To; ++r) {
        std::memcpy(picture->Row(static_cast<int32_t>(r + rows.Shift)) + targetColumn * kPixelBytes,
                    source.Row(static_cast<int32_t>(r)) + sourceColumn * kPixelBytes, kPixelBytes);
      }
      // Once stopped is set, each later piece still copies its first column before it leaves.
      if (stopped) break;
      if (stop && stop()) {
        stopped = true;
        break;
      }
    }
  }
  return picture;
}

// Greys keep H and S at 0. For example, 255, 0, 0 gives L 128 (127.5 rounded up), S round(65025 /
// 256) = 254 and H 0.
THslColour RgbToHsl(uint8_t red, uint8_t green, uint8_t blue) {
  const int32_t r = red, g = green, b = blue;
  const int32_t most = std::max({r, g, b}), least = std::min({r, g, b});
  THslColour hsl;
  hsl.L = Round((most + least) / 2.0);
  if (most == least) return hsl;
  const double range = most - least;
  hsl.S = hsl.L < 128 ? Round(kScale * range / (most + least))
                      : Round(kScale * range / (2 * kScale + 1 - most - least));
  double hue;
  // Red wins ties, and the sector offset is 0, 2 or 4 sixths; pure blue gives 4 * 42.5 = 170.
  if (r == most)
    hue = (g - b) / range;
  else if (g == most)
    hue = (b - r) / range + 2;
  else
    hue = (r - g) / range + 4;
  hue *= kHueSixth;
  if (hue < 0) hue += kScale;
  hsl.H = Round(hue);
  return hsl;
}

// With S 0 the colour is grey and L fills all three bytes, so L 128 gives 0x808080. Otherwise red
// is read a third of the circle ahead of the hue and blue a third behind it.
uint32_t HslToRgb(const THslColour& colour) {
  const int32_t l = colour.L, s = colour.S;
  if (s == 0) return static_cast<uint32_t>(l) * 0x010101u;
  const double m2 = l >= 128 ? (s + l - static_cast<double>(s) * l / kScale) / kScale
                             : static_cast<double>(l) * (s + kScale) / (kScale * kScale);
  const double m1 = 2.0 * l / kScale - m2;
  auto channel = [&](int32_t hue) {
    return static_cast<uint32_t>(std::clamp(Round(HueComponent(m1, m2, hue) * kScale), 0, kScale));
  };
  return channel(colour.H + kHueThird) << 16 | channel(colour.H) << 8 |
         channel(colour.H - kHueThird);
}

THslColour ShiftHsl(const THslColour& colour, int32_t hue, int32_t saturation, int32_t lightness) {
  // 64 bits: the shifts come from a picture name and may be any 32-bit number.
  int64_t h = colour.H + int64_t{hue} * kHueTurn / 360;
  // C++ % keeps the sign, so negatives are wrapped once more. For example, H 200 shifted 180
  // degrees adds 128 and gives 72.
  h %= kHueTurn;
  if (h < 0) h += kHueTurn;
  // The percent is of 256 before clamping: S 100 with +50 gives 228, and with -100 it gives 0.
  auto shifted = [](int32_t value, int32_t percent) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value + int64_t{percent} * kHueTurn / 100, 0, kScale));
  };
  return {static_cast<int32_t>(h), shifted(colour.S, saturation), shifted(colour.L, lightness)};
}

void AdjustButtonColours(TBitmap& picture, int32_t hue, int32_t saturation, int32_t lightness,
                         const TStopQuery& stop) {
  if (hue == 0 && saturation == 0 && lightness == 0) return;
  VIV_ASSERT(picture.Format() == TPixelFormat::Argb32, "Button picture is not 32-bit");
  for (int32_t y = 0; y < picture.Height(); ++y) {
    uint8_t* pixel = picture.Row(y);
    for (int32_t x = 0; x < picture.Width(); ++x, pixel += kPixelBytes) {
      // Memory order: blue, green, red, alpha.
      THslColour hsl = ShiftHsl(RgbToHsl(pixel[2], pixel[1], pixel[0]), hue, saturation, lightness);
      uint32_t rgb = HslToRgb(hsl);
      pixel[0] = static_cast<uint8_t>(rgb);
      pixel[1] = static_cast<uint8_t>(rgb >> 8);
      pixel[2] = static_cast<uint8_t>(rgb >> 16);
    }
    // Polled per row, so a stop leaves the rows above shifted and the rows below unchanged.
    if (stop && stop()) return;
  }
}

}  // namespace viv
