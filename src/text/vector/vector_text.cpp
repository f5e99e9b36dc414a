/*
 * Computes the line metrics shared by every vector text, and supplies glyphs in two ways. A cached
 * text holds only glyph pointers and looks each one up in its font cache by key and index; it
 * scales the outline to the pointer's size and takes the pen position and vertical offset from the
 * pointer. A simple text answers from the placed glyphs it owns. GetLineMetrics works only through
 * the virtual accessors, so a glyph whose lookup fails is left out of every measure.
 */
#include "text/vector/vector_text.h"

#include <algorithm>
#include <limits>

#include "text/vector/font_cache.h"

namespace viv {

// Copies every metric field; the font key, glyph index and size are not carried over.
TGlyphMetrics MetricsOf(const TGlyphInfo& info) {
  return {info.A, info.B, info.C, info.Advance, info.Ascent, info.Descent, info.PenX, info.OffsetY};
}

TLineMetrics TVectorText::GetLineMetrics(int32_t line) const {
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  // The first available glyph replaces these sentinels, while the any flag makes ascent and
  // descent take that glyph's values outright.
  int64_t firstPen = kHuge, lastEnd = -kHuge, leftInk = kHuge, rightInk = -kHuge;
  int64_t ascent = 0, descent = 0;
  bool any = false;
  int32_t count = GetGlyphCount(line);
  for (int32_t i = 0; i < count; ++i) {
    std::optional<TGlyphMetrics> m = GetGlyphMetrics(line, i);
    if (!m) continue;
    // p is the pen, d the start of the ink, e its end and f the end of the advance, all widened to
    // 64 bits before adding. Example: PenX 0, A -2, B 10, C 3 gives 0, -2, 8 and 11, so a
    // one-glyph line has LeftOverhang -2, BlackWidth 13, RightOverhang 0 and AdvanceWidth 11.
    int64_t p = m->PenX, d = p + m->A, e = d + m->B, f = e + m->C;
    firstPen = std::min(firstPen, p);
    lastEnd = std::max(lastEnd, f);
    leftInk = std::min({leftInk, p, d, e, f});
    rightInk = std::max({rightInk, p, d, e, f});
    ascent = any ? std::max<int64_t>(ascent, m->Ascent) : m->Ascent;
    descent = any ? std::max<int64_t>(descent, m->Descent) : m->Descent;
    any = true;
  }
  TLineMetrics metrics;
  // No glyph had data. This includes a line index out of range, which both texts here count as
  // zero glyphs, and it leaves the widths at zero.
  if (!any) {
    metrics.Ascent = Face().Ascent;
    metrics.Descent = Face().Descent;
    metrics.Height = metrics.Ascent + metrics.Descent;
    return metrics;
  }
  metrics.LeftOverhang = leftInk - firstPen;
  metrics.BlackWidth = rightInk - leftInk;
  metrics.RightOverhang = lastEnd - rightInk;
  metrics.AdvanceWidth = lastEnd - firstPen;
  metrics.Ascent = ascent;
  metrics.Descent = descent;
  metrics.Height = ascent + descent;
  return metrics;
}

namespace {

TRef<TGlyphData> FindData(TFontCache& cache, const TGlyphPointer& pointer) {
  TRef<TGlyphCache> glyphs = cache.FindGlyphCache(pointer.FontKey);
  // Null when the key has no glyph cache or that cache lacks the index.
  return glyphs ? glyphs->FindGlyph(pointer.GlyphIndex) : nullptr;
}

template <class TLines>
bool Valid(const TLines& lines, int32_t line, int32_t glyph) {
  return line >= 0 && static_cast<size_t>(line) < lines.size() && glyph >= 0 &&
         static_cast<size_t>(glyph) < lines[static_cast<size_t>(line)].size();
}

}  // namespace

int32_t TCachedVectorText::GetGlyphCount(int32_t line) const {
  if (line < 0 || static_cast<size_t>(line) >= fLines.size()) return 0;
  return static_cast<int32_t>(fLines[static_cast<size_t>(line)].size());
}

TPath TCachedVectorText::GetGlyphPath(int32_t line, int32_t glyph) const {
  if (!Valid(fLines, line, glyph)) return {};
  const TGlyphPointer& pointer = fLines[static_cast<size_t>(line)][static_cast<size_t>(glyph)];
  TRef<TGlyphData> data = FindData(fCache, pointer);
  if (!data) return {};
  // The outline is copied because the cached one is shared by every placement and cannot be
  // changed.
  TPath path = data->Path;
  // Outlines are kept at the size they were made at.
  if (data->Info.Size > 0 && pointer.Size != data->Info.Size) {
    // Example: a pointer of size 36 on a glyph made at 72 gives a factor of 0.5, so (100, -40)
    // becomes (50, -20). A made size of zero or less leaves the outline unscaled.
    float factor = pointer.Size / data->Info.Size;
    for (TPathPoint& point : path) {
      point.X *= factor;
      point.Y *= factor;
    }
  }
  return path;
}

std::optional<TGlyphMetrics> TCachedVectorText::GetGlyphMetrics(int32_t line, int32_t glyph) const {
  if (!Valid(fLines, line, glyph)) return std::nullopt;
  const TGlyphPointer& pointer = fLines[static_cast<size_t>(line)][static_cast<size_t>(glyph)];
  TRef<TGlyphData> data = FindData(fCache, pointer);
  if (!data) return std::nullopt;
  // These metrics are not scaled to the pointer's size. Only the pen x and the vertical offset
  // come from the pointer, because one cached glyph serves every placement.
  TGlyphMetrics metrics = MetricsOf(data->Info);
  metrics.PenX = pointer.PenX;
  metrics.OffsetY = pointer.OffsetY;
  return metrics;
}

const TPlacedGlyph* TSimpleVectorText::Find(int32_t line, int32_t glyph) const {
  if (!Valid(fLines, line, glyph)) return nullptr;
  return &fLines[static_cast<size_t>(line)][static_cast<size_t>(glyph)];
}

int32_t TSimpleVectorText::GetGlyphCount(int32_t line) const {
  if (line < 0 || static_cast<size_t>(line) >= fLines.size()) return 0;
  return static_cast<int32_t>(fLines[static_cast<size_t>(line)].size());
}

TPath TSimpleVectorText::GetGlyphPath(int32_t line, int32_t glyph) const {
  const TPlacedGlyph* placed = Find(line, glyph);
  return placed ? placed->Path : TPath{};
}

std::optional<TGlyphMetrics> TSimpleVectorText::GetGlyphMetrics(int32_t line, int32_t glyph) const {
  const TPlacedGlyph* placed = Find(line, glyph);
  if (!placed) return std::nullopt;
  // The placed info already holds its own PenX, so it is returned as it is.
  return MetricsOf(placed->Info);
}

}  // namespace viv
