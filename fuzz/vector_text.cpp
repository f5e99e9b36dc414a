// Any bytes as a "VectTxt2" entry: reading never crashes or allocates past
// what the bytes can hold, and a text that reads is measured and drawn. Every
// font key it names gets a glyph cache of a few small shapes, so that drawing
// has outlines to fill.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "model/text_picture_services.h"
#include "text/layout/text_producer.h"
#include "text/vector/vector_text_io.h"

namespace {

constexpr size_t kMaxKeys = 8;

void AddShapes(viv::TGlyphCache& cache) {
  for (uint16_t index = 0; index < 4; ++index) {
    viv::TGlyphInfo info;
    info.GlyphIndex = index;
    info.A = index;
    info.B = 8;
    info.C = 1;
    info.Advance = info.A + info.B + info.C;
    info.Ascent = 10;
    info.Descent = 3;
    float left = index;
    cache.AddGlyph(info, {{left, -8, viv::kPathMove},
                          {left + 8, 0, viv::kPathLine},
                          {left + 4, -4, viv::kPathQuadratic},
                          {left, 0, viv::kPathQuadratic}});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  viv::TFontCache fonts;
  auto loader = [&](std::string_view key) {
    if (fonts.FindGlyphCache(key) || fonts.CacheCount() >= kMaxKeys) return;
    AddShapes(*fonts.AddGlyphCache(key));
  };
  viv::TRef<viv::TCachedVectorText> text;
  try {
    text = viv::ReadVectorText(std::string_view(reinterpret_cast<const char*>(data), size), fonts,
                               loader);
  } catch (const viv::EStreamError&) {
    return 0;
  }
  for (double scale : {1.0, 0.25}) {
    viv::TMeasuredSize measured = viv::MeasureText(*text, 0, scale);
    if (!viv::TextPictureSizeAllowed(measured.Width, measured.Height)) continue;
    // Drawing is bounded by the picture; keep the fuzzer's pictures small.
    if (measured.Width * measured.Height > 4e6) continue;
    viv::TTextProducer producer;
    producer.SetVectorText(text);
    viv::TRenderTextOptions options;
    options.Scale = scale;
    options.Underline = options.StrikeOut = true;
    options.Background = 0xFF000000;
    producer.RenderBitmap(options);
  }
  return 0;
}
