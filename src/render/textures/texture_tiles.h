// Pictures of any size drawn with textures of nine fixed sizes: tiles with a
// one-pixel apron, taken from pools and given back when their picture goes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "image/bitmap.h"
#include "model/geometry.h"
#include "render/device/device_resource.h"
#include "render/device/edge_quads.h"
#include "render/device/vertex_batcher.h"
#include "render/textures/tile_bitmap.h"

namespace viv {

class T3DScreen;

// The pool sizes, in the order that breaks ties.
inline constexpr std::array<TPixelSize, 9> kTileSizes = {{{512, 512},
                                                          {512, 256},
                                                          {256, 512},
                                                          {256, 256},
                                                          {256, 128},
                                                          {128, 256},
                                                          {256, 64},
                                                          {64, 256},
                                                          {64, 64}}};
inline constexpr int32_t kTileApron = 1;

// The pool for a request of w x h texels: the largest covered area, then the
// least waste, then the earlier pool.
size_t ChooseTilePool(int32_t width, int32_t height);

// Where a tile lies: its first texel at (X, Y) in picture coordinates (the
// apron one pixel outside what it covers) and the texels it uses.
struct TTilePlacement {
  size_t Pool = 0;
  int32_t X = 0, Y = 0;
  int32_t UsedWidth = 0, UsedHeight = 0;
  // The picture pixels it covers: its used area less the apron.
  TPixelRect Inner() const {
    return {X + kTileApron, Y + kTileApron, X + UsedWidth - kTileApron,
            Y + UsedHeight - kTileApron};
  }
};

// Tiles covering the region (x, y, width, height) of a picture without gaps;
// neighbours overlap by their aprons.
std::vector<TTilePlacement> CoverWithTiles(int32_t x, int32_t y, int32_t width, int32_t height);

// A tile's texture, filled from its picture's view: texels outside the view
// repeat its edge, so bilinear filtering shows no seam.
class TTextureTile : public TCustomTexture {
 public:
  explicit TTextureTile(TPixelSize size) : TCustomTexture(size, TSurfaceFormat::Argb32) {}
  // Shows a place of a view (none: shows nothing and keeps no picture).
  void Show(TRef<TTileBitmap> view, const TTilePlacement& placement);
  const TTilePlacement& Placement() const { return fPlacement; }
  // Texels with their colour multiplied by their alpha (the pictures are
  // straight alpha; an opaque picture's texels stay as they are); a change
  // fills the tile again.
  void SetPremultiplied(bool premultiplied);
  bool IsPremultiplied() const { return fPremultiplied; }

 protected:
  bool FillContents(T3DTexture& texture) override;

 private:
  TRef<TTileBitmap> fView;
  TTilePlacement fPlacement;
  bool fPremultiplied = false;
};

class TTextureManager6;

// The tiles of one size, with the free ones kept for the next picture.
class TTileManager {
 public:
  TTileManager(TTextureManager6& owner, TPixelSize size) : fOwner(owner), fSize(size) {}
  TTileManager(const TTileManager&) = delete;
  TTileManager& operator=(const TTileManager&) = delete;

  TPixelSize Size() const { return fSize; }
  // A tile registered with the manager's screen; none once that has gone.
  TRef<TTextureTile> Take();
  // From any thread: a set may go wherever its picture's last user lets go.
  void GiveBack(TRef<TTextureTile> tile);
  // Free tiles beyond keep go, with their textures; on the drawing thread,
  // which their textures are deleted on.
  void TrimFree(size_t keep);
  size_t FreeCount() const;
  size_t MadeCount() const { return fMade; }

 private:
  TTextureManager6& fOwner;
  TPixelSize fSize;
  mutable std::mutex fLock;  // guards fFree
  std::vector<TRef<TTextureTile>> fFree;
  size_t fMade = 0;
};

// Free tiles a pool keeps for the next picture after a trim: a free tile
// holds its texture, and pictures that came and went would otherwise keep
// the most tiles ever in use at once (a 12-megapixel photo is 48 of 1 MB).
inline constexpr size_t kKeptFreeTiles = 8;

// The nine pools of a drawer. Texture sets hold on to it, so their tiles go
// back to a live manager even when the set outlives the drawer. It is a
// resource of its screen only to learn when the screen goes first: from then
// on it makes no tiles.
class TTextureManager6 : public TDeviceResource {
 public:
  explicit TTextureManager6(T3DScreen& screen);
  TTileManager& Pool(size_t index) { return *fPools[index]; }
  size_t PoolCount() const { return fPools.size(); }
  // Every pool keeps kKeptFreeTiles free tiles at most; the drawing thread's.
  void TrimFreeTiles();
  // Unique in the process, unlike an address, which a later manager may get.
  uint64_t Serial() const { return fSerial; }
  void DropBackend() override {}  // the tiles are resources of their own

 private:
  std::vector<std::unique_ptr<TTileManager>> fPools;
  const uint64_t fSerial;
};

// The tiles that together hold one picture, or a sprite sheet with every
// cell's own apron; they go back to their pools with it.
class TMultiTexture6 : public TRefObject {
 public:
  // sheet: none for a plain picture. Without tiles when the manager's
  // screen has gone.
  TMultiTexture6(TRef<TTextureManager6> manager, TRef<TBitmap> picture,
                 const TSheetLayout* sheet = nullptr);
  ~TMultiTexture6() override;

  const std::vector<TRef<TTextureTile>>& Tiles() const { return fTiles; }
  const TTileBitmap& View() const { return *fView; }
  TTextureManager6& Manager() const { return *fManager; }
  // The picture's (the whole sheet's) size.
  int32_t Width() const { return fView->PictureWidth(); }
  int32_t Height() const { return fView->PictureHeight(); }
  // Tiles that hold a picture decoded again on demand let go of its pixels
  // once all of them are filled (see TTileBitmap::SetRefetch).
  void SetRefetch(TPictureRefetch refetch) { fView->SetRefetch(std::move(refetch)); }
  // Every tile filled now, on the screen's device, and the picture's pixels
  // let go when they can be fetched again: drawing the set after this
  // uploads nothing. False when a tile could not be filled.
  bool Upload(T3DScreen& screen);
  // Fills the first tile not yet filled; false when none was left or it
  // could not be filled.
  bool UploadNext(T3DScreen& screen);
  bool Uploaded() const;

  uint8_t Opacity = 255;
  uint32_t TextColour = 0xFFFFFF;  // the vertex colour's red, green and blue
  bool Linear = true;              // bilinear filtering, else the nearest texel
  float LodBias = 0;               // handed to every tile's texture
  // Drawn with alpha blending: set from the picture's format when made.
  bool AlphaBlended = true;
  // Tiles filled with premultiplied colours, drawn as such; a change fills
  // them again.
  void SetPremultiplied(bool premultiplied);
  bool Premultiplied() const { return fPremultiplied; }

  // Draws the source rectangle of the picture (picture pixels; for a sheet,
  // within one cell) onto the quad of four corners (top left, top right,
  // bottom right, bottom left; target pixels with depth, as DrawQuad takes
  // them): each tile draws the part of the rectangle inside its inner area,
  // at the matching place of the quad. Tiles outside the rectangle are
  // skipped. edgeFlags (kEdgeLeft and the others) fade the rectangle's
  // edges; tile edges inside it stay hard. False when a tile could not be
  // drawn, among them tiles of another screen than this one.
  bool Draw(T3DScreen& screen, const TRectF& source, const std::array<TVec3, 4>& quad,
            uint8_t edgeFlags = 0);

 private:
  // The pixels go once no tile needs them any more.
  void LetGoWhenUploaded();

  TRef<TTextureManager6> fManager;
  TRef<TTileBitmap> fView;
  std::vector<TRef<TTextureTile>> fTiles;
  bool fPremultiplied = false;
};

}  // namespace viv
