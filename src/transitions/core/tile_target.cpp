/*
 * Cuts a slide's area into a grid of tiles and draws polygons onto them. A polygon is split into
 * column slabs, then each column piece into row slabs, and each cell's piece is drawn as a
 * triangle fan with that tile's texture. The cut lists always leave one slab before and one after
 * the area, so pieces outside the area land there and are skipped. Tiles are stored row by row at
 * row * columns + column.
 */
#include "transitions/core/tile_target.h"

#include <algorithm>
#include <cmath>

#include "render/device/screen.h"

namespace viv {
namespace {

// The area's edges and the tile boundaries between them: what lies outside
// the area falls into the first and last slabs and is not drawn.
std::vector<float> Cuts(int32_t from, int32_t to, int32_t step) {
  std::vector<float> cuts;
  // Example: 0 to 2500 in steps of 1024 gives 0, 1024, 2048 and 2500, which is three tiles with
  // the last one 452 wide. When from >= to, only to remains, so there are no tiles.
  for (int32_t at = from; at < to; at += step) cuts.push_back(static_cast<float>(at));
  cuts.push_back(static_cast<float>(to));
  return cuts;
}

uint8_t Channel(float value) {
  // Clamps, then rounds half away from zero: 127.5 gives 128, -3 gives 0 and 300 gives 255.
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

}  // namespace

TTileTarget::TTileTarget(T3DScreen& screen, T3DTexture& texture, const TPixelRect& area,
                         int32_t tileSize)
    : fScreen(screen),
      fArea(area),
      fColumnCuts(T2DSeparator::TAxis::U, Cuts(area.Left, area.Right, std::max(tileSize, 1))),
      fRowCuts(T2DSeparator::TAxis::V, Cuts(area.Top, area.Bottom, std::max(tileSize, 1))) {
  // This is the same floor of 1 the initialisers used for the cuts, so the rectangles match the
  // slabs.
  tileSize = std::max(tileSize, 1);
  TPixelSize size = texture.Size();
  // These scales turn target pixels into texture coordinates. The offsets stay 0 because the
  // texture spans the whole target.
  float su = 1.0f / static_cast<float>(std::max(size.Width, 1));
  float sv = 1.0f / static_cast<float>(std::max(size.Height, 1));
  fColumns = static_cast<int32_t>(fColumnCuts.SlabCount()) - 2;
  fRows = static_cast<int32_t>(fRowCuts.SlabCount()) - 2;
  for (int32_t row = 0; row < fRows; ++row)
    for (int32_t column = 0; column < fColumns; ++column) {
      TPixelRect rect{area.Left + column * tileSize, area.Top + row * tileSize, 0, 0};
      rect.Right = std::min(rect.Left + tileSize, area.Right);
      rect.Bottom = std::min(rect.Top + tileSize, area.Bottom);
      TRectF cell{static_cast<float>(rect.Left), static_cast<float>(rect.Top),
                  static_cast<float>(rect.Right), static_cast<float>(rect.Bottom)};
      fTiles.push_back({cell, &texture, su, 0, sv, 0});
    }
  texture.SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
}

TTileTarget::TTileTarget(T3DScreen& screen, const TPixelRect& area, const TSlideTiles& slide)
    : fScreen(screen),
      fArea(area),
      fTiles(slide.Tiles),
      fColumnCuts(T2DSeparator::TAxis::U, slide.ColumnCuts),
      fRowCuts(T2DSeparator::TAxis::V, slide.RowCuts) {
  fColumns = static_cast<int32_t>(fColumnCuts.SlabCount()) - 2;
  fRows = static_cast<int32_t>(fRowCuts.SlabCount()) - 2;
  // A cell without its tile is not drawn.
  fTiles.resize(static_cast<size_t>(std::max(fColumns, 0) * std::max(fRows, 0)));
}

bool TTileTarget::DrawInTile(const TSlideTile& tile, const TPolygon& polygon) {
  if (polygon.size() < 3 || !tile.Texture) return true;
  const TBatchTexture textures[] = {{tile.Texture, true, true}};
  auto convert = [&](const TTileVertex& v) {
    TScreenVertex s;
    s.X = v.X;
    s.Y = v.Y;
    s.Z = v.Z;
    // Packed as alpha, red, green and blue, from the top byte down.
    s.Colour = static_cast<uint32_t>(Channel(v.Alpha)) << 24 |
               static_cast<uint32_t>(Channel(v.R)) << 16 |
               static_cast<uint32_t>(Channel(v.G)) << 8 | Channel(v.B);
    s.Tex[0] = {v.U * tile.ScaleU + tile.OffsetU, v.V * tile.ScaleV + tile.OffsetV};
    return s;
  };
  bool ok = true;
  TScreenVertex first = convert(polygon[0]);
  TScreenVertex previous = convert(polygon[1]);
  // A fan from the first vertex covers a convex polygon. ok is combined after each call, so the
  // remaining triangles are still drawn after one fails.
  for (size_t i = 2; i < polygon.size(); ++i) {
    TScreenVertex next = convert(polygon[i]);
    const TScreenVertex triangle[3] = {first, previous, next};
    ok = fScreen.DrawTriangle(triangle, textures) && ok;
    previous = next;
  }
  return ok;
}

bool TTileTarget::DrawPolygon(const TPolygon& polygon) {
  if (polygon.size() < 3) return true;
  bool ok = true;
  std::vector<TPolygon> columns;
  fColumnCuts.Separate(polygon, columns);
  for (int32_t column = 0; column < fColumns; ++column) {
    // Slab 0 holds what lies left of the area, so column c is slab c + 1, and rows are offset the
    // same way. fPieces is reused and overwritten for each column.
    if (columns[column + 1].empty()) continue;
    fRowCuts.Separate(columns[column + 1], fPieces);
    for (int32_t row = 0; row < fRows; ++row)
      ok = DrawInTile(fTiles[static_cast<size_t>(row * fColumns + column)], fPieces[row + 1]) && ok;
  }
  return ok;
}

}  // namespace viv
