// Live vectorization on FreeType (outlines), HarfBuzz (shaping) and
// fontconfig (family lookup and substitutes by coverage).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "text/fonts/vectorizer.h"

namespace viv {

// Faces are made at 72 points for 96 dpi: a 96-pixel em, one font unit a pixel.
inline constexpr double kVectorizeDpi = 96;
inline constexpr double kVectorizePoints = 72;
// Longer family names are cut; fontconfig has no use for more.
inline constexpr size_t kMaxFamilyLength = 255;

class TFreeTypeVectorizer : public TVectorizer {
 public:
  TFreeTypeVectorizer();
  ~TFreeTypeVectorizer() override;

  TTextElement LayoutLine(const TFontParams& font, std::string_view line) override;
  TPath GetGlyphPath(const TGlyphInfo& glyph) override;
  TFaceMetrics GetFontMetrics(const TFontParams& font) override;
  bool IsOutlineFont(const TFontParams& font) override;

  // The file of the face a family and style resolve to (for tests and tools).
  std::string FaceFile(std::string_view family, uint8_t style);

  struct TFace;

 private:
  // Under fLock.
  TFace* FaceFor(std::string_view family, uint8_t style);
  TFace* SubstituteFor(char32_t character, uint8_t style);

  // Every font call shares one library and one lock.
  std::mutex fLock;
  struct TLibrary;
  std::unique_ptr<TLibrary> fLibrary;
  std::map<std::string, std::unique_ptr<TFace>> fFacesByFile;
  std::map<std::string, TFace*> fFacesByKey;
  std::map<std::pair<char32_t, uint8_t>, TFace*> fSubstitutes;
};

}  // namespace viv
