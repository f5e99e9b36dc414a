// The font engine behind live texts: lays out a line into glyphs and gives
// their outlines and the face's metrics, in font units of a 72-point face.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/names/text_picture_name.h"
#include "text/vector/vector_text.h"

namespace viv {

// A font request. All vectorization happens at 72 points.
struct TFontParams {
  std::string FontName{kDefaultFontName};
  float Size = 72;
  uint32_t Style = 0;
  uint32_t Colour = 0x00FFFFFF;
};

// The glyphs of one laid-out line, in display order.
struct TTextElement {
  std::vector<TGlyphInfo> Glyphs;
};

class TVectorizer {
 public:
  virtual ~TVectorizer() = default;
  virtual TTextElement LayoutLine(const TFontParams& font, std::string_view line) = 0;
  // Empty when the outline cannot be had.
  virtual TPath GetGlyphPath(const TGlyphInfo& glyph) = 0;
  virtual TFaceMetrics GetFontMetrics(const TFontParams& font) = 0;
  virtual bool IsOutlineFont(const TFontParams& font) = 0;
};

// The process-wide font engine (FreeType, HarfBuzz and fontconfig).
TVectorizer& PlatformVectorizer();

}  // namespace viv
