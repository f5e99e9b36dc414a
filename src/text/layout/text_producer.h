// Renders a vector text into a picture: lines placed by the layout, glyphs
// filled by the rasterizer, underline and strikeout, an optional background.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/bitmap_store.h"
#include "text/layout/text_layout.h"
#include "text/raster/rasterizer.h"

namespace viv {

struct TRenderTextOptions {
  uint32_t Colour = 0xFFFFFFFF;
  // Ignored while it equals the colour at alpha 0.
  uint32_t Background = 0x00FFFFFF;
  std::string Name;
  float SubPixelX = 0, SubPixelY = 0;
  bool StrikeOut = false, Underline = false;
  double Scale = 1;
};

class TTextProducer {
 public:
  // Asked after every line and every row of the background pass; true stops.
  using TStopCallback = std::function<bool()>;

  void SetVectorText(TRef<TVectorText> text) { fText = std::move(text); }
  void SetAlignment(uint8_t alignment) { fAlignment = alignment; }
  void SetLineSpacing(int32_t spacing) { fLineSpacing = spacing; }
  void SetStopCallback(TStopCallback stop) { fStop = std::move(stop); }

  TRef<TBitmap> RenderBitmap(const TRenderTextOptions& options);
  TImage RenderText(const TRenderTextOptions& options);
  // No name, no offset, no underline or strikeout.
  TImage RenderText(uint32_t colour, uint32_t background, double scale);

  // In picture pixels, from the last rendering.
  const std::vector<TLineBox>& LineBoxes() const { return fLineBoxes; }

 private:
  bool Stopped() const { return fStop && fStop(); }
  // The glyphs and decorations of every line into the open picture; raises
  // ERasterWorkError past the picture's work budget.
  void DrawLines(const TTextLayout& layout, const TRenderTextOptions& options);
  void FillDecoration(const TTextLayout& layout, int32_t line, double x, double y, float position,
                      float thickness);

  TRef<TVectorText> fText;
  uint8_t fAlignment = 1;
  int32_t fLineSpacing = 0;
  TStopCallback fStop;
  TRasterHelper fRaster;
  std::vector<TLineBox> fLineBoxes;
};

}  // namespace viv
