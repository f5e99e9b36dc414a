/*
 * Keeps glyph outlines per font key and reads and writes them as one stored entry. TGlyphCache
 * holds glyphs in insertion order, with a map from glyph index to position, both under one lock;
 * the first glyph with a given index is kept and later ones are dropped. TFontCache holds a list
 * of glyph caches looked up by font key and drops them all when the show identity changes.
 * GlobalFontCache and LiveFontCache each return their own process-wide instance.
 */
#include "text/vector/font_cache.h"

#include "text/vector/entry_bytes.h"

namespace viv {
namespace {

// A glyph without points: index, A, B, C, ascent, descent, size, point count.
constexpr size_t kMinGlyphBytes = 2 + 3 * 4 + 2 * 4 + 4 + 4;
// Each point is X and Y as floats plus a 32-bit kind.
constexpr size_t kPointBytes = 3 * 4;

}  // namespace

std::string TGlyphCache::FontKey() const {
  std::lock_guard guard(fLock);
  return fFontKey;
}

TRef<TGlyphData> TGlyphCache::FindGlyph(uint16_t glyphIndex) const {
  std::lock_guard guard(fLock);
  auto it = fIndex.find(glyphIndex);
  // A shared reference to the stored glyph, or null when the index is absent.
  return it == fIndex.end() ? nullptr : fGlyphs[it->second];
}

void TGlyphCache::AddGlyph(const TGlyphInfo& info, TPath path) {
  // The glyph is built before the lock is taken, which keeps the locked section short.
  auto data = MakeRef<TGlyphData>(info, std::move(path));
  std::lock_guard guard(fLock);
  // A glyph index already present keeps its first glyph; the new one is discarded.
  if (fIndex.contains(info.GlyphIndex)) return;
  fIndex.emplace(info.GlyphIndex, fGlyphs.size());
  fGlyphs.push_back(std::move(data));
}

size_t TGlyphCache::GlyphCount() const {
  std::lock_guard guard(fLock);
  return fGlyphs.size();
}

std::vector<TRef<TGlyphData>> TGlyphCache::Glyphs() const {
  std::lock_guard guard(fLock);
  // Returns a copy of the list of references, so callers can walk it without holding the lock.
  return fGlyphs;
}

// The glyphs are cleared first, so a read that throws leaves the cache empty with its font key
// unchanged.
void TGlyphCache::LoadGlyphCache(TStream& stream) {
  {
    std::lock_guard guard(fLock);
    fGlyphs.clear();
    fIndex.clear();
  }
  std::string bytes = stream.ReadRest(kMaxVectorTextEntryBytes);
  TEntryReader reader(bytes);
  // The count must fit the remaining bytes at kMinGlyphBytes (30) each: 300 bytes after the count
  // allow at most 10 glyphs.
  int32_t glyphCount = reader.Count(kMinGlyphBytes, "glyph");
  std::string fontKey = reader.Text(kMaxFontKeyLength);
  std::vector<TRef<TGlyphData>> glyphs;
  glyphs.reserve(static_cast<size_t>(glyphCount));
  for (int32_t i = 0; i < glyphCount; ++i) {
    TGlyphInfo info;
    info.FontKey = fontKey;
    info.GlyphIndex = reader.UInt16();
    info.A = reader.Int32();
    info.B = reader.Int32();
    info.C = reader.Int32();
    // Advance is not stored; it is rebuilt as A + B + C, summed in 64 bits before narrowing.
    info.Advance = static_cast<int32_t>(static_cast<int64_t>(info.A) + info.B + info.C);
    info.Ascent = reader.Int32();
    info.Descent = reader.Int32();
    info.Size = reader.Float();
    // Checked the same way at 12 bytes a point, so a path can never claim more points than the
    // entry holds.
    int32_t pointCount = reader.Count(kPointBytes, "point");
    TPath path(static_cast<size_t>(pointCount));
    for (TPathPoint& point : path) {
      point.X = reader.Float();
      point.Y = reader.Float();
      point.Kind = reader.Int32();
    }
    glyphs.push_back(MakeRef<TGlyphData>(std::move(info), std::move(path)));
  }
  // The glyphs are merged under the lock: glyphs added by AddGlyph during the read stay, and later
  // duplicates from the entry are dropped.
  std::lock_guard guard(fLock);
  fFontKey = std::move(fontKey);
  for (auto& glyph : glyphs) {
    if (fIndex.contains(glyph->Info.GlyphIndex)) continue;
    fIndex.emplace(glyph->Info.GlyphIndex, fGlyphs.size());
    fGlyphs.push_back(std::move(glyph));
  }
}

void TGlyphCache::WriteGlyphCache(TStream& stream) const {
  TEntryWriter writer;
  std::lock_guard guard(fLock);
  // The same layout that LoadGlyphCache reads, without Advance.
  writer.Int32(static_cast<int32_t>(fGlyphs.size()));
  writer.Text(fFontKey);
  for (const auto& glyph : fGlyphs) {
    const TGlyphInfo& info = glyph->Info;
    writer.UInt16(info.GlyphIndex);
    writer.Int32(info.A);
    writer.Int32(info.B);
    writer.Int32(info.C);
    writer.Int32(info.Ascent);
    writer.Int32(info.Descent);
    writer.Float(info.Size);
    writer.Int32(static_cast<int32_t>(glyph->Path.size()));
    for (const TPathPoint& point : glyph->Path) {
      writer.Float(point.X);
      writer.Float(point.Y);
      writer.Int32(point.Kind);
    }
  }
  stream.WriteText(writer.Bytes());
}

TRef<TGlyphCache> TFontCache::FindGlyphCache(std::string_view fontKey) const {
  std::lock_guard guard(fLock);
  // Linear search by key; each comparison takes the glyph cache's own lock inside this one.
  for (const auto& cache : fCaches)
    if (cache->FontKey() == fontKey) return cache;
  return nullptr;
}

TRef<TGlyphCache> TFontCache::AddGlyphCache(std::string_view fontKey) {
  std::lock_guard guard(fLock);
  for (const auto& cache : fCaches)
    if (cache->FontKey() == fontKey) return cache;
  // No cache has the key yet, so an empty one is created for it and returned.
  fCaches.push_back(MakeRef<TGlyphCache>(std::string(fontKey)));
  return fCaches.back();
}

// Returns the existing cache when one already has the key, so callers must use the returned cache,
// not the one passed in.
TRef<TGlyphCache> TFontCache::InsertGlyphCache(TRef<TGlyphCache> cache) {
  std::string key = cache->FontKey();
  std::lock_guard guard(fLock);
  for (const auto& existing : fCaches)
    if (existing->FontKey() == key) return existing;
  fCaches.push_back(cache);
  return cache;
}

void TFontCache::SetShowIdentity(std::string_view identity) {
  std::lock_guard guard(fLock);
  // The same identity keeps the caches; any other, empty included, drops them all.
  if (identity == fIdentity) return;
  fIdentity = std::string(identity);
  fCaches.clear();
}

std::string TFontCache::ShowIdentity() const {
  std::lock_guard guard(fLock);
  return fIdentity;
}

size_t TFontCache::CacheCount() const {
  std::lock_guard guard(fLock);
  return fCaches.size();
}

void TFontCache::Clear() {
  std::lock_guard guard(fLock);
  fCaches.clear();
}

TFontCache& GlobalFontCache() {
  // A function-local static: built on first use, with its initialization guaranteed once even
  // under concurrent calls.
  static TFontCache cache;
  return cache;
}

TFontCache& LiveFontCache() {
  static TFontCache cache;
  return cache;
}

}  // namespace viv
