// A slide rendered into textures, as a filter draws it: the slide area split
// into tiles, each showing its rectangle of a texture. Geometry handed to the
// target is cut along the tile boundaries and each piece is drawn with its
// tile's texture, blended over what is already on the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "render/device/device.h"
#include "render/drawer/transition_filter.h"
#include "transitions/core/separator.h"

namespace viv {

class T3DScreen;

class TTileTarget {
 public:
  // Tiles no larger than this many pixels a side.
  static constexpr int32_t kTileSize = 1024;

  // The area of a slide rendered into a whole-target texture (premultiplied,
  // as off-screen passes hold it), split into tiles.
  TTileTarget(T3DScreen& screen, T3DTexture& texture, const TPixelRect& area,
              int32_t tileSize = kTileSize);
  // A slide already held in textures (its picture's tiles), within the area.
  TTileTarget(T3DScreen& screen, const TPixelRect& area, const TSlideTiles& slide);

  const TPixelRect& Area() const { return fArea; }
  const std::vector<TSlideTile>& Tiles() const { return fTiles; }

  // A convex polygon; its (U, V) pick the slide's pixels, its (X, Y, Z)
  // where they land. Parts whose (U, V) lie outside the area are not drawn.
  bool DrawPolygon(const TPolygon& polygon);
  bool DrawTriangle(const TTileVertex& a, const TTileVertex& b, const TTileVertex& c) {
    return DrawPolygon({a, b, c});
  }
  // A convex polygon of one tile, not cut (its U, V lie within the tile).
  bool DrawInTile(const TSlideTile& tile, const TPolygon& polygon);

  // A vertex of a mask: it shows the slide where it lies.
  static TTileVertex At(float x, float y, float alpha) {
    TTileVertex v;
    v.X = v.U = x;
    v.Y = v.V = y;
    v.Alpha = alpha;
    return v;
  }

 private:
  T3DScreen& fScreen;
  TPixelRect fArea;
  std::vector<TSlideTile> fTiles;
  int32_t fColumns = 0, fRows = 0;
  T2DSeparator fColumnCuts, fRowCuts;
  std::vector<TPolygon> fPieces;
};

}  // namespace viv
