// Any bytes as a "VectTextCache" entry: reading never crashes or allocates
// past what the bytes can hold; every glyph that reads is filled into a small
// picture and laid out in a line with the others.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "text/layout/text_producer.h"
#include "text/vector/font_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cache = viv::MakeRef<viv::TGlyphCache>("");
  viv::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  try {
    cache->LoadGlyphCache(stream);
  } catch (const viv::EStreamError&) {
    return 0;
  }
  viv::TFontCache fonts;
  fonts.InsertGlyphCache(cache);
  auto text = viv::MakeRef<viv::TCachedVectorText>(fonts);
  viv::TGlyphLine& line = text->Lines().emplace_back();
  viv::TRasterHelper raster;
  bool evenOdd = false;
  for (const auto& glyph : cache->Glyphs()) {
    raster.BeginPaint(32, 32, 0);
    raster.SetTransform({0.5, 4, 24});
    evenOdd = !evenOdd;
    try {
      raster.FillPath(glyph->Path, evenOdd);
    } catch (const viv::ERasterError&) {
    }
    raster.EndPaint();
    line.push_back({cache->FontKey(), glyph->Info.GlyphIndex, 0, glyph->Info.Size});
  }
  viv::TMeasuredSize measured = viv::MeasureText(*text, 0, 0.5);
  if (measured.Width * measured.Height <= 4e6 && measured.Width <= 30000 &&
      measured.Height <= 30000) {
    viv::TTextProducer producer;
    producer.SetVectorText(text);
    viv::TRenderTextOptions options;
    options.Scale = 0.5;
    producer.RenderBitmap(options);
  }
  return 0;
}
