#include "render/textures/texture_store.h"

#include <algorithm>
#include <exception>

namespace viv {

std::string MultiTextureKey(int level, int columns, int rows, bool antialiased, bool animated) {
  auto flag = [](bool value) { return value ? "True" : "False"; };
  return "MultiTexID: " + std::to_string(level) + ":" + std::to_string(columns) + ":" +
         std::to_string(rows) + ":" + flag(antialiased) + ":" + flag(animated);
}

TMultiTexture6* TTextureStore2::Find(std::string_view key) const {
  for (const TRef<TTextureWrapper>& wrapper : fWrappers)
    if (wrapper->Key() == key) return wrapper->Texture();
  return nullptr;
}

void TTextureStore2::Add(std::string key, TRef<TMultiTexture6> texture) {
  auto wrapper = MakeRef<TTextureWrapper>(std::move(key), std::move(texture));
  for (TRef<TTextureWrapper>& existing : fWrappers) {
    if (existing->Key() == wrapper->Key()) {
      existing = std::move(wrapper);
      return;
    }
  }
  fWrappers.push_back(std::move(wrapper));
}

std::string TextureStoreKey(const TTextureManager6& manager) {
  return "TTextureStore2:" + std::to_string(manager.Serial());
}

TTextureStore2* FindTextureStore(TBitmapStore& picture, const TTextureManager6& manager) {
  // The picture holds the store, so the pointer lives as long as it stays attached.
  TRef<TRefObject> attached = picture.Attachment(TextureStoreKey(manager));
  return dynamic_cast<TTextureStore2*>(attached.Get());
}

TTextureStore2& TextureStoreFor(TBitmapStore& picture, TTextureManager6& manager) {
  if (TTextureStore2* store = FindTextureStore(picture, manager)) return *store;
  auto store = MakeRef<TTextureStore2>();
  TTextureStore2& result = *store;
  picture.Attach(TextureStoreKey(manager), std::move(store));
  return result;
}

void ReleaseTextureStore(TBitmapStore& picture, const TTextureManager6& manager) {
  std::string key = TextureStoreKey(manager);
  // Held until the picture's lock is free again: the sets go here, not under it.
  TRef<TRefObject> store = picture.Attachment(key);
  picture.Attach(std::move(key), nullptr);
}

TRef<TMultiTexture6> MakeMultiTexture(TTextureManager6& manager, TBitmapStore& picture, int level,
                                      const TSheetLayout* sheet) {
  if (!manager.Screen()) return nullptr;
  // Tiles take every format as it is: a picture without alpha is read from
  // its own level, not from a 32-bit copy of it.
  TRef<TBitmap> bitmap = picture.GetMipLevel(level);
  if (!bitmap) return nullptr;
  auto texture =
      MakeRef<TMultiTexture6>(TRef<TTextureManager6>(&manager), std::move(bitmap), sheet);
  if (texture->Tiles().empty()) return nullptr;
  // Blended as the 32-bit textures they are, opaque pictures too.
  texture->AlphaBlended = true;
  return texture;
}

TMultiTexture6* TextureSetFor(TBitmapStore& picture, TTextureManager6& manager, int level,
                              int columns, int rows, bool antialiased, bool animated) {
  level = std::clamp(level, 0, kMaxMipLevel);
  if (!animated) columns = rows = 1;
  std::string key = MultiTextureKey(level, columns, rows, antialiased, animated);
  TTextureStore2& store = TextureStoreFor(picture, manager);
  if (TMultiTexture6* found = store.Find(key)) return found;
  const TSheetLayout sheet{columns, rows};
  TRef<TMultiTexture6> texture =
      MakeMultiTexture(manager, picture, level, animated ? &sheet : nullptr);
  if (!texture) return nullptr;
  if (picture.DecodesAgain()) {
    // The set lives in the picture's own store, so the picture outlives it.
    TBitmapStore* source = &picture;
    texture->SetRefetch({[source, level]() -> TRef<TBitmap> {
                           try {
                             return source->GetMipLevel(level);
                           } catch (const std::exception&) {
                             return nullptr;  // the tiles stay unfilled
                           }
                         },
                         [source, level] { source->ForgetLevels(level); }});
  }
  TMultiTexture6* result = texture.Get();
  store.Add(std::move(key), std::move(texture));
  return result;
}

}  // namespace viv
