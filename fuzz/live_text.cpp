// Any bytes as a live text: the first byte picks the family and style, the
// rest are lines (split at line feeds), laid out by FreeType and HarfBuzz
// through the vectorizer within the live text bounds, measured and drawn.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_picture_services.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_producer.h"

namespace {

using namespace viv;

// "Arial" and its substitutes, a family that is not there, and none.
const char* const kFamilies[] = {"Arial",       "Times New Roman", "Courier New",
                                 "DejaVu Sans", "No Such Family",  ""};
constexpr size_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TFontParams font;
  font.FontName = kFamilies[data[0] % kFamilyCount];
  font.Style = (data[0] / kFamilyCount) & (kStyleBold | kStyleItalic | kStyleUnderline);
  std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  // The glyphs of one input only: a cache shared by all would grow with the run.
  TFontCache fonts;
  TRef<TCachedVectorText> text = VectorizeText(font, lines, fonts);
  for (double scale : {1.0, 0.1}) {
    TMeasuredSize measured = MeasureText(*text, 0, scale);
    if (!TextPictureSizeAllowed(measured.Width, measured.Height)) continue;
    // Drawing is bounded by the picture; keep the fuzzer's pictures small.
    if (measured.Width * measured.Height > 4e6) continue;
    TTextProducer producer;
    producer.SetVectorText(text);
    TRenderTextOptions options;
    options.Scale = scale;
    options.Underline = (font.Style & kStyleUnderline) != 0;
    producer.RenderBitmap(options);
  }
  return 0;
}
