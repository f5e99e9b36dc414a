// Texts laid out live by the font engine: into the font cache, in the same
// form as a stored text, or kept by themselves for interface texts.
#pragma once

#include <string>
#include <vector>

#include "text/fonts/vectorizer.h"
#include "text/vector/font_cache.h"

namespace viv {

// A family that is not an outline face becomes "Arial"; the lines are bounded
// first (text_bounds.h); glyphs join the font cache; the result goes through
// the stored layout and back. Live glyphs go into their own cache, never the
// one that holds the show's stored glyphs.
TRef<TCachedVectorText> VectorizeText(const TFontParams& font,
                                      const std::vector<std::string>& lines,
                                      TFontCache& cache = LiveFontCache(),
                                      TVectorizer& vectorizer = PlatformVectorizer());

// The lines bounded as above.
TRef<TSimpleVectorText> MakeSimpleVectorText(const TFontParams& font,
                                             const std::vector<std::string>& lines,
                                             TVectorizer& vectorizer = PlatformVectorizer());

}  // namespace viv
