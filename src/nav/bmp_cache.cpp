/*
 * Loads navigation bar textures through an interchangeable loader and remembers each result by
 * case-folded name, failures included. The accessor loader opens the file through the show's
 * accessor, decodes it with the installed decoder and keeps mip level 0 as Argb32.
 */
#include "nav/bmp_cache.h"

#include "base/log.h"
#include "base/text.h"
#include "container/picture_services.h"
#include "image/bitmap_store.h"

namespace viv {

TRef<TBitmap> TBmpCache::Get(std::string_view name) {
  std::string key = FoldCase(name);
  auto found = fBitmaps.find(key);
  if (found != fBitmaps.end()) return found->second;
  // Counts every miss, including those with no loader.
  ++fLoads;
  TRef<TBitmap> bitmap;
  try {
    if (fLoader) bitmap = fLoader(std::string(name));
  } catch (const std::exception& error) {
    // A throwing loader is logged and treated as a missing texture.
    LogLine("Navigation bar texture \"" + std::string(name) + "\" not loaded: " + error.what());
  }
  if (!bitmap) LogLine("Navigation bar texture \"" + std::string(name) + "\" not found");
  // Storing the null result too means a failing name is tried and logged only once.
  fBitmaps.emplace(std::move(key), bitmap);
  return bitmap;
}

TBmpCache::TLoader AccessorTextureLoader(TRef<TFileAccessor> accessor) {
  return [accessor](const std::string& name) -> TRef<TBitmap> {
    // Straight to the decoder: a bar has no use for the "not found" pictures
    // that stand in for a slide's missing pictures.
    TPictureServices services = PictureServices();
    if (!accessor || !services.Decode) return nullptr;
    TRef<TStream> stream = accessor->OpenStream(name);
    if (!stream) return nullptr;
    TRef<TPictureStore> store = services.Decode(*stream, name, 1);
    // A decoded store that is not a bitmap store yields no texture.
    auto* bitmaps = dynamic_cast<TBitmapStore*>(store.Get());
    if (!bitmaps) return nullptr;
    return bitmaps->GetMipLevel(0, TPixelFormat::Argb32);
  };
}

}  // namespace viv
