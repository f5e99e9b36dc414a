/*
 * Splits a picture into tiles cut from pooled textures of fixed sizes and draws it as a quad.
 * CoverWithTiles picks tile sizes and places each tile kTileApron pixels up and left of the part
 * it covers. TMultiTexture6 takes one tile per placement from its manager's pools, shows its
 * picture view on each and gives them back when destroyed. Tiles fill from the view when their
 * texture is made, and the view lets the picture go once every tile is filled. Pools hand out free
 * tiles under a lock, make and register new ones when empty, and stop pooling once the screen is
 * gone.
 */
#include "render/textures/texture_tiles.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "render/device/edge_quads.h"
#include "render/device/screen.h"
#include "render/device/surface_formats.h"

namespace viv {

// Picks the size covering most of the wanted area, ties going to the least waste. If the sizes
// were 256x256 and 512x512, a want of 300x100 would cover 25600 and 30000 pixels, so the 512 pool
// wins.
size_t ChooseTilePool(int32_t width, int32_t height) {
  size_t best = 0;
  // bestCovered starts at -1 so the first size is always taken.
  int64_t bestCovered = -1, bestWaste = 0;
  for (size_t i = 0; i < kTileSizes.size(); ++i) {
    const TPixelSize& tile = kTileSizes[i];
    int64_t covered = int64_t{std::min(width, tile.Width)} * std::min(height, tile.Height);
    int64_t waste = int64_t{tile.Width} * tile.Height - covered;
    if (covered > bestCovered || (covered == bestCovered && waste < bestWaste)) {
      best = i, bestCovered = covered, bestWaste = waste;
    }
  }
  return best;
}

std::vector<TTilePlacement> CoverWithTiles(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<TTilePlacement> tiles;
  // Regions still to cover; the rest of a row is covered the same way as the
  // whole region, after the row's first tile.
  std::vector<TPixelRect> pending;
  if (width > 0 && height > 0) pending.push_back({x, y, x + width, y + height});
  while (!pending.empty()) {
    TPixelRect region = pending.back();
    pending.pop_back();
    int32_t top = region.Top;
    int32_t left = region.Left, w = region.Width();
    // Each band is covered from the region's left edge, top to bottom; what a tile leaves to its
    // right in its band becomes a new pending region.
    for (int32_t h = region.Bottom - top; h > 0;) {
      // The apron is added on both sides, so a tile used W wide covers W - 2 * kTileApron pixels
      // of the picture.
      int32_t wantW = w + 2 * kTileApron, wantH = h + 2 * kTileApron;
      size_t pool = ChooseTilePool(wantW, wantH);
      TTilePlacement tile{pool, left - kTileApron, top - kTileApron,
                          std::min(wantW, kTileSizes[pool].Width),
                          std::min(wantH, kTileSizes[pool].Height)};
      tiles.push_back(tile);
      int32_t coveredW = tile.UsedWidth - 2 * kTileApron;
      int32_t coveredH = tile.UsedHeight - 2 * kTileApron;
      if (coveredW < w) pending.push_back({left + coveredW, top, left + w, top + coveredH});
      top += coveredH;
      h -= coveredH;
    }
  }
  return tiles;
}

// --- TTextureTile

void TTextureTile::Show(TRef<TTileBitmap> view, const TTilePlacement& placement) {
  // Invalidated so the next GetTexture refills from the new view.
  fView = std::move(view);
  fPlacement = placement;
  Invalidate();
}

void TTextureTile::SetPremultiplied(bool premultiplied) {
  if (premultiplied == fPremultiplied) return;
  fPremultiplied = premultiplied;
  // An opaque picture's texels are the same either way: no fill, no decoding again.
  if (!fView || !fView->Opaque()) Invalidate();
}

bool TTextureTile::FillContents(T3DTexture& texture) {
  // A tile with no view, or whose view cannot be acquired, stays unfilled.
  if (!fView || !fView->Acquire()) return false;
  TRef<T3DSurface> level = texture.GetLevel(0);
  // Every texel is written below: nothing to read back first.
  TSurfaceLock lock = level ? level->Lock({}, TLockMode::WriteOnly) : TSurfaceLock{};
  if (!lock.IsValid()) return false;
  // The whole locked width is read, apron included, from the placement's corner.
  int32_t width = lock.Rect.Width();
  // Colour times an alpha of 255 is the colour.
  bool premultiply = fPremultiplied && !fView->Opaque();
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t j = 0; j < lock.Rect.Height(); ++j) {
    fView->ReadRow(fPlacement.X, fPlacement.Y + j, width, row.data());
    if (premultiply)
      for (uint32_t& texel : row) texel = PremultiplyColour(texel);
    ArgbRowToSurface(lock.Format, row.data(), width, lock.Row(j));
  }
  return level->Unlock(lock);
}

// --- TTileManager

TRef<TTextureTile> TTileManager::Take() {
  T3DScreen* screen = fOwner.Screen();
  std::vector<TRef<TTextureTile>> orphaned;  // freed after the lock
  {
    std::lock_guard guard(fLock);
    // Without a screen, the free tiles are swapped out to be released after the lock, and no tile
    // is given.
    if (!screen) {
      orphaned.swap(fFree);  // orphaned with their screen: no use to anyone
      return nullptr;
    }
    if (!fFree.empty()) {
      TRef<TTextureTile> tile = std::move(fFree.back());
      fFree.pop_back();
      return tile;
    }
  }
  // Made and registered outside the lock; fMade counts the tiles this pool created.
  auto tile = MakeRef<TTextureTile>(fSize);
  screen->Register(*tile);
  ++fMade;
  return tile;
}

void TTileManager::GiveBack(TRef<TTextureTile> tile) {
  // After the screen has gone, a returned tile is dropped, not pooled.
  if (!fOwner.Screen()) return;
  tile->Show(nullptr, {});  // the picture need not stay for a free tile
  // Reset so a tile taken later starts unpremultiplied.
  tile->SetPremultiplied(false);
  std::lock_guard guard(fLock);
  fFree.push_back(std::move(tile));
}

void TTileManager::TrimFree(size_t keep) {
  std::vector<TRef<TTextureTile>> gone;  // freed after the lock
  {
    std::lock_guard guard(fLock);
    if (fFree.size() <= keep) return;
    // The first keep tiles stay; the rest move into gone.
    auto first = fFree.begin() + static_cast<std::ptrdiff_t>(keep);
    std::move(first, fFree.end(), std::back_inserter(gone));
    fFree.erase(first, fFree.end());
  }
}

size_t TTileManager::FreeCount() const {
  std::lock_guard guard(fLock);
  return fFree.size();
}

namespace {
std::atomic<uint64_t> gManagerSerials{0};
}  // namespace

// Serials start at 1 and stay unique across threads; the texture store keys on them. One pool is
// made per entry of kTileSizes, in that order, so a placement's Pool indexes fPools.
TTextureManager6::TTextureManager6(T3DScreen& screen) : fSerial(++gManagerSerials) {
  for (const TPixelSize& size : kTileSizes)
    fPools.push_back(std::make_unique<TTileManager>(*this, size));
  screen.Register(*this);
}

void TTextureManager6::TrimFreeTiles() {
  for (auto& pool : fPools) pool->TrimFree(kKeptFreeTiles);
}

// --- TMultiTexture6

TMultiTexture6::TMultiTexture6(TRef<TTextureManager6> manager, TRef<TBitmap> picture,
                               const TSheetLayout* sheet)
    : fManager(std::move(manager)), fView(MakeRef<TTileBitmap>(std::move(picture), sheet)) {
  // Starts from whether the picture's format has alpha; MakeMultiTexture sets it to true
  // afterwards.
  AlphaBlended = HasAlpha(fView->PictureFormat());
  for (const TTilePlacement& placement : CoverWithTiles(0, 0, fView->Width(), fView->Height())) {
    TRef<TTextureTile> tile = fManager->Pool(placement.Pool).Take();
    if (!tile) {
      fTiles.clear();  // the screen has gone: a part of the picture is no use
      break;
    }
    tile->Show(fView, placement);
    fTiles.push_back(std::move(tile));
  }
}

TMultiTexture6::~TMultiTexture6() {
  // Each tile goes back to the pool it came from, found by its placement.
  for (auto& tile : fTiles) fManager->Pool(tile->Placement().Pool).GiveBack(std::move(tile));
}

bool TMultiTexture6::Upload(T3DScreen& screen) {
  T3DRenderer* renderer = screen.Renderer();
  if (!renderer || fTiles.empty()) return false;
  bool ok = true;
  // Every tile is tried even after one fails; a tile on another screen counts as a failure.
  for (auto& tile : fTiles) ok = tile->Screen() == &screen && tile->GetTexture(*renderer) && ok;
  LetGoWhenUploaded();
  return ok && Uploaded();
}

// Fills at most one tile per call, the first unfilled one; false when none is left or the fill
// failed.
bool TMultiTexture6::UploadNext(T3DScreen& screen) {
  T3DRenderer* renderer = screen.Renderer();
  auto next = std::find_if(fTiles.begin(), fTiles.end(),
                           [](const auto& tile) { return !tile->IsFilled(); });
  if (!renderer || next == fTiles.end() || (*next)->Screen() != &screen) return false;
  bool ok = (*next)->GetTexture(*renderer) && (*next)->IsFilled();
  LetGoWhenUploaded();
  return ok;
}

bool TMultiTexture6::Uploaded() const {
  return !fTiles.empty() && std::all_of(fTiles.begin(), fTiles.end(),
                                        [](const auto& tile) { return tile->IsFilled(); });
}

void TMultiTexture6::LetGoWhenUploaded() {
  // The picture is let go only once every tile holds its texels.
  if (fView->Holds() && Uploaded()) fView->LetGo();
}

void TMultiTexture6::SetPremultiplied(bool premultiplied) {
  fPremultiplied = premultiplied;
  for (auto& tile : fTiles) tile->SetPremultiplied(premultiplied);
}

bool TMultiTexture6::Draw(T3DScreen& screen, const TRectF& source, const std::array<TVec3, 4>& quad,
                          uint8_t edgeFlags) {
  T3DRenderer* renderer = screen.Renderer();
  if (!renderer || source.IsEmpty() || fTiles.empty()) return false;
  TRectF view = fView->ToView(source);
  // A view point's place on the quad: bilinear over the rectangle, which for
  // a quad that is a parallelogram in 3D is exact under perspective too.
  auto place = [&](float px, float py) {
    // s and t are the point's fractions across the view: a view from 0 to 200 and px 50 give s
    // 0.25. Corners run top-left, top-right, bottom-right, bottom-left.
    float s = (px - view.Left) / view.Width(), t = (py - view.Top) / view.Height();
    TVec3 top = quad[0] + (quad[1] - quad[0]) * s;
    TVec3 bottom = quad[3] + (quad[2] - quad[3]) * s;
    return top + (bottom - top) * t;
  };
  // Opacity becomes the alpha byte, and the low 24 bits of TextColour the colour.
  uint32_t colour = (static_cast<uint32_t>(Opacity) << 24) | (TextColour & 0xFFFFFF);
  bool ok = true;
  for (auto& tile : fTiles) {
    const TTilePlacement& p = tile->Placement();
    TPixelRect inner = p.Inner();
    // The requested view clipped to this tile's Inner rectangle; tiles it misses are skipped.
    TRectF part{std::max(view.Left, static_cast<float>(inner.Left)),
                std::max(view.Top, static_cast<float>(inner.Top)),
                std::min(view.Right, static_cast<float>(inner.Right)),
                std::min(view.Bottom, static_cast<float>(inner.Bottom))};
    if (part.IsEmpty()) continue;
    tile->Filtering = Linear;
    tile->LodBias = LodBias;
    T3DTexture* texture = tile->Screen() == &screen ? tile->GetTexture(*renderer) : nullptr;
    if (!texture) {
      ok = false;
      continue;
    }
    texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
    TPixelSize size = tile->GetSize();
    auto corner = [&](float px, float py) {
      TScreenVertex v;
      TVec3 at = place(px, py);
      v.X = at.X, v.Y = at.Y, v.Z = at.Z, v.Colour = colour;
      // Measured from the placement's corner over the whole tile: px = p.X + 10 on a 256-wide tile
      // gives u = 10/256.
      v.Tex[0] = {(px - static_cast<float>(p.X)) / static_cast<float>(size.Width),
                  (py - static_cast<float>(p.Y)) / static_cast<float>(size.Height)};
      return v;
    };
    const TScreenVertex corners[4] = {corner(part.Left, part.Top), corner(part.Right, part.Top),
                                      corner(part.Right, part.Bottom),
                                      corner(part.Left, part.Bottom)};
    // Only the rectangle's own edges fade; where tiles meet they stay hard.
    uint8_t flags = 0;
    if (part.Left == view.Left) flags |= edgeFlags & kEdgeLeft;
    if (part.Top == view.Top) flags |= edgeFlags & kEdgeTop;
    if (part.Right == view.Right) flags |= edgeFlags & kEdgeRight;
    if (part.Bottom == view.Bottom) flags |= edgeFlags & kEdgeBottom;
    // Premultiplication and blending follow the set's own settings.
    const TBatchTexture textures[] = {{texture, fPremultiplied, AlphaBlended}};
    ok = DrawEdgeAntialiasedQuad(screen, corners, textures, flags) && ok;
  }
  // A draw that filled the last tiles also lets the picture go.
  LetGoWhenUploaded();
  return ok;
}

}  // namespace viv
