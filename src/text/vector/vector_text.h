// Laid-out text: lines of glyphs with their pen positions, metrics and
// outlines, all in font units of a 72-point face.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_object.h"
#include "text/vector/glyph_path.h"

namespace viv {

class TFontCache;
class TGlyphCache;

// One glyph as the vectorizer placed it.
struct TGlyphInfo {
  std::string FontKey;
  uint16_t GlyphIndex = 0;
  float Size = 72;                  // points
  int32_t A = 0, B = 0, C = 0;      // left bearing, black-box width, right bearing
  int32_t Advance = 0;              // A + B + C
  int32_t Ascent = 0, Descent = 0;  // the face's
  int32_t PenX = 0;
  // Live texts only: how far the font moves the glyph down from the baseline
  // (a mark onto its base). The stored layout has no room for it.
  float OffsetY = 0;
};

struct TGlyphMetrics {
  int32_t A = 0, B = 0, C = 0, Advance = 0, Ascent = 0, Descent = 0, PenX = 0;
  float OffsetY = 0;
};

// Wide enough that sums of untrusted 32-bit widths cannot overflow.
struct TLineMetrics {
  int64_t LeftOverhang = 0, BlackWidth = 0, RightOverhang = 0, AdvanceWidth = 0;
  int64_t Ascent = 0, Descent = 0, Height = 0;
};

// The face-wide values of a text.
struct TFaceMetrics {
  int32_t Ascent = 0, Descent = 0;
  // Positions are distances above the baseline (an underline's is negative).
  float UnderlinePosition = 0, UnderlineThickness = 0;
  float StrikeoutPosition = 0, StrikeoutThickness = 0;
};

class TVectorText : public TRefObject {
 public:
  virtual int32_t LineCount() const = 0;
  const TFaceMetrics& Face() const { return fFace; }
  void SetFace(const TFaceMetrics& face) { fFace = face; }

  // Over the line's glyphs whose data is available; a line without any has
  // zeros and the face's ascent and descent.
  TLineMetrics GetLineMetrics(int32_t line) const;
  virtual int32_t GetGlyphCount(int32_t line) const = 0;
  // Empty when the glyph's data is missing.
  virtual TPath GetGlyphPath(int32_t line, int32_t glyph) const = 0;
  // None when the glyph's data is missing: it is skipped everywhere.
  virtual std::optional<TGlyphMetrics> GetGlyphMetrics(int32_t line, int32_t glyph) const = 0;

 private:
  TFaceMetrics fFace;
};

// A reference to a glyph kept in the font cache.
struct TGlyphPointer {
  std::string FontKey;
  uint16_t GlyphIndex = 0;
  int32_t PenX = 0;
  float Size = 72;
  float OffsetY = 0;  // live texts only, as in TGlyphInfo
};
using TGlyphLine = std::vector<TGlyphPointer>;

// Stored or live text whose glyphs live in a font cache.
class TCachedVectorText : public TVectorText {
 public:
  explicit TCachedVectorText(TFontCache& cache) : fCache(cache) {}
  int32_t LineCount() const override { return static_cast<int32_t>(fLines.size()); }
  int32_t GetGlyphCount(int32_t line) const override;
  TPath GetGlyphPath(int32_t line, int32_t glyph) const override;
  std::optional<TGlyphMetrics> GetGlyphMetrics(int32_t line, int32_t glyph) const override;

  const std::vector<TGlyphLine>& Lines() const { return fLines; }
  std::vector<TGlyphLine>& Lines() { return fLines; }

 private:
  TFontCache& fCache;
  std::vector<TGlyphLine> fLines;
};

// A glyph with its outline, kept by the text that laid it out.
struct TPlacedGlyph {
  TGlyphInfo Info;
  TPath Path;
};

// Interface texts laid out by the vectorizer and kept by themselves.
class TSimpleVectorText : public TVectorText {
 public:
  int32_t LineCount() const override { return static_cast<int32_t>(fLines.size()); }
  int32_t GetGlyphCount(int32_t line) const override;
  TPath GetGlyphPath(int32_t line, int32_t glyph) const override;
  std::optional<TGlyphMetrics> GetGlyphMetrics(int32_t line, int32_t glyph) const override;

  std::vector<std::vector<TPlacedGlyph>>& Lines() { return fLines; }

 private:
  const TPlacedGlyph* Find(int32_t line, int32_t glyph) const;
  std::vector<std::vector<TPlacedGlyph>> fLines;
};

TGlyphMetrics MetricsOf(const TGlyphInfo& info);

}  // namespace viv
