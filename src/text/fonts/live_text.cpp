/*
 * Turns lines of text into vector texts with the font engine. The font is resolved to an outline
 * face at 72 points, the lines are bounded, each line is laid out, and each glyph's outline is
 * fetched. VectorizeText keeps outlines in a font cache and returns the text after writing it to
 * the stored form and reading it back. MakeSimpleVectorText keeps each glyph together with its own
 * path.
 */
#include "text/fonts/live_text.h"

#include "text/fonts/text_bounds.h"
#include "text/vector/vector_text_io.h"

namespace viv {
namespace {

// Size is always 72, the size at which vectorization happens; a family whose face is not an
// outline is replaced by the default name.
TFontParams OutlineFont(TFontParams font, TVectorizer& vectorizer) {
  if (!vectorizer.IsOutlineFont(font)) font.FontName = std::string(kDefaultFontName);
  font.Size = 72;
  return font;
}

}  // namespace

TRef<TCachedVectorText> VectorizeText(const TFontParams& request,
                                      const std::vector<std::string>& lines, TFontCache& cache,
                                      TVectorizer& vectorizer) {
  TFontParams font = OutlineFont(request, vectorizer);
  auto text = MakeRef<TCachedVectorText>(cache);
  text->SetFace(vectorizer.GetFontMetrics(font));
  for (const std::string& line : BoundLiveText(lines)) {
    TGlyphLine& glyphs = text->Lines().emplace_back();
    for (const TGlyphInfo& glyph : vectorizer.LayoutLine(font, line).Glyphs) {
      TRef<TGlyphCache> glyphCache = cache.AddGlyphCache(glyph.FontKey);
      // An outline is fetched only the first time a font key and glyph index meet in this cache.
      if (!glyphCache->FindGlyph(glyph.GlyphIndex))
        glyphCache->AddGlyph(glyph, vectorizer.GetGlyphPath(glyph));
      glyphs.push_back({glyph.FontKey, glyph.GlyphIndex, glyph.PenX, glyph.Size, glyph.OffsetY});
    }
  }
  // A live text and a stored one are the same object; the vertical offsets,
  // which the stored layout cannot hold, go back onto the glyphs read.
  TMemoryStream stored;
  WriteVectorText(*text, stored);
  TRef<TCachedVectorText> read = ReadVectorText(stored.Data(), cache);
  // Offsets are copied by line and glyph index, with the read text's counts driving the loop.
  for (size_t line = 0; line < read->Lines().size(); ++line)
    for (size_t glyph = 0; glyph < read->Lines()[line].size(); ++glyph)
      read->Lines()[line][glyph].OffsetY = text->Lines()[line][glyph].OffsetY;
  return read;
}

TRef<TSimpleVectorText> MakeSimpleVectorText(const TFontParams& request,
                                             const std::vector<std::string>& lines,
                                             TVectorizer& vectorizer) {
  TFontParams font = OutlineFont(request, vectorizer);
  auto text = MakeRef<TSimpleVectorText>();
  text->SetFace(vectorizer.GetFontMetrics(font));
  for (const std::string& line : BoundLiveText(lines)) {
    auto& placed = text->Lines().emplace_back();
    for (TGlyphInfo& glyph : vectorizer.LayoutLine(font, line).Glyphs) {
      // The path is taken before the glyph is moved into the pair.
      TPath path = vectorizer.GetGlyphPath(glyph);
      placed.push_back({std::move(glyph), std::move(path)});
    }
  }
  return text;
}

}  // namespace viv
