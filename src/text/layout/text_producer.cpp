/*
 * Rasterizes a vector text into an ARGB picture. RenderBitmap lays the text out, opens a paint of
 * the measured size and calls DrawLines. DrawLines places each line by alignment, fills its glyph
 * paths and its underline and strikeout, and records the line's box in picture pixels for
 * LineBoxes. A work-budget error from the rasterizer drops the whole picture, while other raster
 * errors only skip one glyph or decoration. When the background is not the clear colour, it is
 * composited under each pixel that is not fully opaque, and the stop callback is polled after each
 * line and each row of that pass.
 */
#include "text/layout/text_producer.h"

#include <cmath>
#include <cstring>

#include "base/log.h"
#include "text/raster/compositing.h"

namespace viv {
namespace {

constexpr uint8_t kAlignCentre = 1;
constexpr uint8_t kAlignRight = 2;
// The picture keeps a pixel of room on every side.
constexpr double kPictureMargin = 1;

// Truncates; the layout's Width and Height are built only from ceil, round, whole additions and a
// floor of 1, so nothing is lost.
int32_t PictureSide(double measured) { return static_cast<int32_t>(measured); }

}  // namespace

void TTextProducer::FillDecoration(const TTextLayout& layout, int32_t line, double x, double y,
                                   float position, float thickness) {
  const TLineMetrics& m = layout.Metrics[static_cast<size_t>(line)];
  // Font units with y growing downward. The bar spans from -position to thickness - position, so a
  // positive position lifts it above the baseline, and its length is the line's black width plus
  // its right overhang.
  double top = std::round(-position), bottom = std::round(thickness - position);
  double right = std::round(static_cast<double>(m.BlackWidth + m.RightOverhang));
  TPath rectangle = {{0, static_cast<float>(top), kPathMove},
                     {static_cast<float>(right), static_cast<float>(top), kPathLine},
                     {static_cast<float>(right), static_cast<float>(bottom), kPathLine},
                     {0, static_cast<float>(bottom), kPathLine}};
  // Uses the same origin as the glyphs (line x plus left margin, line y plus TopReach) and the
  // layout's scale.
  fRaster.SetTransform({layout.Scale, x + layout.LeftMargin, y + layout.TopReach});
  fRaster.FillPath(rectangle);
}

void TTextProducer::DrawLines(const TTextLayout& layout, const TRenderTextOptions& options) {
  const double s = options.Scale;
  // Lines are aligned against the rounded content width. For centre with a rounded width of 101
  // and a line right of 40, x moves by 101/2 - 40/2 = 50 - 20 = 30 whole pixels.
  const double roundedWidth = std::round(layout.ContentWidth);
  for (int32_t i = 0; i < static_cast<int32_t>(layout.Boxes.size()); ++i) {
    const TLineBox& box = layout.Boxes[static_cast<size_t>(i)];
    double x = options.SubPixelX + kPictureMargin;
    double y = layout.LineY[static_cast<size_t>(i)] + options.SubPixelY + kPictureMargin;
    // Whole pixels, so that every line sits on the pixel grid as the first does.
    if (fAlignment == kAlignCentre)
      x += static_cast<double>(static_cast<int64_t>(roundedWidth) / 2 - box.Right / 2);
    else if (fAlignment == kAlignRight)
      x += roundedWidth - static_cast<double>(box.Right);
    // The box origin is rounded, with its baseline at y plus the face ascent, so a box's negative
    // Top reaches up to the line's top.
    int64_t left = std::llround(x), top = std::llround(y + layout.FaceAscent);
    fLineBoxes.push_back({box.Left + left, box.Top + top, box.Right + left, box.Bottom + top});
    for (int32_t g = 0, n = fText->GetGlyphCount(i); g < n; ++g) {
      std::optional<TGlyphMetrics> metrics = fText->GetGlyphMetrics(i, g);
      if (!metrics) continue;
      fRaster.SetTransform({s, x + layout.LeftMargin + s * metrics->PenX,
                            y + layout.TopReach + s * metrics->OffsetY});
      try {
        fRaster.FillPath(fText->GetGlyphPath(i, g));
      } catch (const ERasterWorkError&) {
        throw;
      } catch (const ERasterError& e) {
        // A broken outline draws nothing; its neighbours still do.
        LogLine(std::string("Glyph not drawn: ") + e.what());
      }
    }
    const TFaceMetrics& face = fText->Face();
    try {
      if (options.Underline)
        FillDecoration(layout, i, x, y, face.UnderlinePosition, face.UnderlineThickness);
      if (options.StrikeOut)
        FillDecoration(layout, i, x, y, face.StrikeoutPosition, face.StrikeoutThickness);
    } catch (const ERasterWorkError&) {
      throw;
    } catch (const ERasterError& e) {
      LogLine(std::string("Text decoration not drawn: ") + e.what());
    }
    // The check comes after a line's glyphs and decorations, so a stop leaves later lines undrawn
    // and absent from the line boxes.
    if (Stopped()) break;
  }
}

TRef<TBitmap> TTextProducer::RenderBitmap(const TRenderTextOptions& options) {
  // Cleared before any early return, so LineBoxes never reports an earlier rendering.
  fLineBoxes.clear();
  if (!fText) return nullptr;
  const double s = options.Scale;
  TTextLayout layout = LayOutText(*fText, fLineSpacing, s);
  // Written as a negated <= so that a NaN size is refused as well.
  if (!(layout.Width <= kMaxPictureSide && layout.Height <= kMaxPictureSide)) {
    LogLine("Text not drawn: its picture would be too large");
    return nullptr;
  }
  // The paint starts as the text colour at alpha 0. A background equal to this value is taken as
  // no background and skips the pass below.
  const uint32_t clear = options.Colour & 0x00FFFFFF;
  fRaster.BeginPaint(PictureSide(layout.Width), PictureSide(layout.Height), clear);
  fRaster.SetColour(options.Colour);
  try {
    DrawLines(layout, options);
  } catch (const ERasterWorkError& e) {
    // Past the work budget the text would hold its thread for minutes: no
    // picture rather than a part of one.
    fRaster.EndPaint();
    LogLine(std::string("Text not drawn: ") + e.what());
    return nullptr;
  }
  TRef<TBitmap> picture = fRaster.EndPaint();
  if (options.Background != clear) {
    for (int32_t y = 0; y < picture->Height(); ++y) {
      uint8_t* row = picture->Row(y);
      for (int32_t x = 0; x < picture->Width(); ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, 4);
        // Fully opaque pixels keep their colour whatever the background is; every other pixel is
        // replaced by CompositeOver of it and the background.
        if ((pixel >> 24) == 255) continue;
        pixel = CompositeOver(pixel, options.Background);
        std::memcpy(row + 4 * x, &pixel, 4);
      }
      if (Stopped()) break;
    }
  }
  return picture;
}

TImage TTextProducer::RenderText(const TRenderTextOptions& options) {
  TRef<TBitmap> picture = RenderBitmap(options);
  // A refused or abandoned render gives an empty image.
  if (!picture) return {};
  // The picture is wrapped in a store that carries the option's name and the loader name
  // "generated".
  return TImage(MakeRef<TWrapperBitmapStore>(options.Name, picture, "generated"));
}

TImage TTextProducer::RenderText(uint32_t colour, uint32_t background, double scale) {
  TRenderTextOptions options;
  options.Colour = colour;
  options.Background = background;
  options.Scale = scale;
  return RenderText(options);
}

}  // namespace viv
