// Textures of a navigation bar, each file decoded once however many cells and
// button states name it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/ref_object.h"
#include "container/file_accessor.h"
#include "image/bitmap.h"

namespace viv {

class TBmpCache : public TRefObject {
 public:
  // Decodes one file into an Argb32 bitmap; none when it cannot.
  using TLoader = std::function<TRef<TBitmap>(const std::string& name)>;

  explicit TBmpCache(TLoader loader) : fLoader(std::move(loader)) {}

  // The texture of a file name (letter case ignored). A name that failed
  // stays failed: the loader runs once per name.
  TRef<TBitmap> Get(std::string_view name);
  size_t Count() const { return fBitmaps.size(); }
  size_t Loads() const { return fLoads; }

 private:
  TLoader fLoader;
  std::map<std::string, TRef<TBitmap>> fBitmaps;  // by folded name
  size_t fLoads = 0;
};

// Pictures through the show's file accessor, converted to Argb32.
TBmpCache::TLoader AccessorTextureLoader(TRef<TFileAccessor> accessor);

}  // namespace viv
