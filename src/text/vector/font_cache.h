// The process-wide font cache: glyph outlines and metrics by font key and
// glyph index, shared by every text, emptied when another show comes.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ref_object.h"
#include "base/stream.h"
#include "text/vector/vector_text.h"

namespace viv {

// Immutable once made, so texts may hold it while the cache changes.
class TGlyphData : public TRefObject {
 public:
  TGlyphData(TGlyphInfo info, TPath path) : Info(std::move(info)), Path(std::move(path)) {}
  const TGlyphInfo Info;
  const TPath Path;
};

// The glyphs of one font key. Thread-safe.
class TGlyphCache : public TRefObject {
 public:
  explicit TGlyphCache(std::string fontKey) : fFontKey(std::move(fontKey)) {}
  std::string FontKey() const;
  TRef<TGlyphData> FindGlyph(uint16_t glyphIndex) const;
  // A glyph already there stays.
  void AddGlyph(const TGlyphInfo& info, TPath path);
  size_t GlyphCount() const;
  // The glyphs in the order they were added.
  std::vector<TRef<TGlyphData>> Glyphs() const;
  // Clears, then reads a "VectTextCache" entry; the cache takes the entry's
  // font key. An entry that does not read leaves the cache empty and raises
  // EStreamError.
  void LoadGlyphCache(TStream& stream);
  // The entry in the same layout.
  void WriteGlyphCache(TStream& stream) const;

 private:
  mutable std::mutex fLock;
  std::string fFontKey;
  std::vector<TRef<TGlyphData>> fGlyphs;
  std::unordered_map<uint16_t, size_t> fIndex;
};

class TFontCache {
 public:
  TRef<TGlyphCache> FindGlyphCache(std::string_view fontKey) const;
  // The glyph cache of the key, found or added.
  TRef<TGlyphCache> AddGlyphCache(std::string_view fontKey);
  // Adds a cache that was filled elsewhere (a loaded entry); a cache already
  // there for its key wins and is returned.
  TRef<TGlyphCache> InsertGlyphCache(TRef<TGlyphCache> cache);
  // Another show's identity destroys every glyph cache.
  void SetShowIdentity(std::string_view identity);
  std::string ShowIdentity() const;
  size_t CacheCount() const;
  void Clear();

 private:
  mutable std::mutex fLock;
  std::vector<TRef<TGlyphCache>> fCaches;
  std::string fIdentity;
};

// The cache of the glyphs the show stores ("VectTextCache" entries), one per
// process, emptied when another show comes.
TFontCache& GlobalFontCache();
// The glyphs the font engine makes for live texts, kept apart from the stored
// ones: both are keyed by family and style, and the same key in one cache
// would hand one font's glyph numbers to the other (a live "Arial:" would keep
// the show's "Arial:" entry from loading, or draw with its outlines).
TFontCache& LiveFontCache();

// Entry size limits: the most a "VectTxt2" or "VectTextCache" entry may hold.
inline constexpr int64_t kMaxVectorTextEntryBytes = int64_t{64} << 20;
inline constexpr int32_t kMaxFontKeyLength = 1024;

}  // namespace viv
