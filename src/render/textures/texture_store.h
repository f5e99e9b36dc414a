// The texture sets made from one picture, kept with the picture so that every
// drawing of it after the first finds its tiles already filled. A picture can
// be drawn by several drawers, each with its own texture manager and screen:
// each manager gets a store of its own on the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref_object.h"
#include "image/bitmap_store.h"
#include "render/textures/texture_tiles.h"
#include "render/textures/tile_bitmap.h"

namespace viv {

// "MultiTexID: level:columns:rows:antialiased:animated", the flags as True
// or False: "MultiTexID: 1:1:1:True:False".
std::string MultiTextureKey(int level, int columns, int rows, bool antialiased, bool animated);

// One set with its key.
class TTextureWrapper : public TRefObject {
 public:
  TTextureWrapper(std::string key, TRef<TMultiTexture6> texture)
      : fKey(std::move(key)), fTexture(std::move(texture)) {}
  const std::string& Key() const { return fKey; }
  TMultiTexture6* Texture() const { return fTexture.Get(); }

 private:
  std::string fKey;
  TRef<TMultiTexture6> fTexture;
};

// The sets one manager made from one picture. Used from the drawing thread.
class TTextureStore2 : public TRefObject {
 public:
  TMultiTexture6* Find(std::string_view key) const;
  // Adds the set under its key, in place of one the key had.
  void Add(std::string key, TRef<TMultiTexture6> texture);
  // Every set goes, its tiles back to their pools.
  void Clear() { fWrappers.clear(); }
  size_t Count() const { return fWrappers.size(); }

 private:
  std::vector<TRef<TTextureWrapper>> fWrappers;
};

// The key the store of a manager is attached to a picture under.
std::string TextureStoreKey(const TTextureManager6& manager);
// The manager's store on the picture; none when it has none.
TTextureStore2* FindTextureStore(TBitmapStore& picture, const TTextureManager6& manager);
// The manager's store on the picture, attached when it had none.
TTextureStore2& TextureStoreFor(TBitmapStore& picture, TTextureManager6& manager);
// Drops the manager's store from the picture, and with it every set it held.
void ReleaseTextureStore(TBitmapStore& picture, const TTextureManager6& manager);

// A new set from the picture's level in 32-bit ARGB, for a sprite sheet
// when sheet is given; none when the manager's screen has gone.
TRef<TMultiTexture6> MakeMultiTexture(TTextureManager6& manager, TBitmapStore& picture, int level,
                                      const TSheetLayout* sheet);

// The manager's set of the picture for these settings, made and kept on
// the first request. columns and rows count only for animated sheets;
// antialiased sets are kept apart from the others. The level is clamped to
// the levels a picture has. None when the manager's screen has gone.
TMultiTexture6* TextureSetFor(TBitmapStore& picture, TTextureManager6& manager, int level,
                              int columns, int rows, bool antialiased, bool animated);

}  // namespace viv
