// The "VectTxt2" layout: lines of glyph references with their pen positions.
#pragma once

#include <functional>
#include <string_view>

#include "base/stream.h"
#include "text/vector/font_cache.h"
#include "text/vector/vector_text.h"

namespace viv {

// Called with each reference's font key as soon as the reference is read.
using TFontKeyLoader = std::function<void(std::string_view fontKey)>;

// Reads the rest of the stream; raises EStreamError when it does not hold a
// whole, plausible entry.
TRef<TCachedVectorText> ReadVectorText(TStream& stream, TFontCache& cache,
                                       const TFontKeyLoader& loader = nullptr);
TRef<TCachedVectorText> ReadVectorText(std::string_view bytes, TFontCache& cache,
                                       const TFontKeyLoader& loader = nullptr);
void WriteVectorText(const TCachedVectorText& text, TStream& stream);

}  // namespace viv
