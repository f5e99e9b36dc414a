// What the tiles of a picture are filled from: the picture itself, or for a
// sprite sheet a view in which every cell has its own one-pixel apron, so
// that bilinear filtering at a cell's edge never reaches into its neighbour.
#pragma once

#include <cstdint>
#include <functional>

#include "base/ref_object.h"
#include "image/bitmap.h"
#include "model/geometry.h"

namespace viv {

// The cells of a sprite sheet, as a show file gives them.
struct TSheetLayout {
  int32_t Columns = 1, Rows = 1;
};

// More cells than this along a side are not a sprite sheet anyone drew; such
// a sheet is taken as one cell, which also bounds the aprons added to 2 x
// 1024 pixels a side.
inline constexpr int32_t kMaxSheetCells = 1024;

// Where a view's picture comes from again once the view has let go of its
// pixels: a source that keeps its compressed bytes decodes it anew.
struct TPictureRefetch {
  std::function<TRef<TBitmap>()> Fetch;  // the same pixels again; none when they cannot be had
  std::function<void()> Forget;          // the source lets go of its decoded copy too
};

class TTileBitmap : public TRefObject {
 public:
  // sheet: none for a plain picture, whose view is the picture itself. A
  // layout with fewer than one cell a side, more than kMaxSheetCells, or
  // cells smaller than a pixel is one cell. Cells are width / columns by
  // height / rows pixels; what the division leaves over is never shown.
  TTileBitmap(TRef<TBitmap> picture, const TSheetLayout* sheet);

  // The picture's size and format, known while its pixels are let go.
  int32_t PictureWidth() const { return fPictureWidth; }
  int32_t PictureHeight() const { return fPictureHeight; }
  TPixelFormat PictureFormat() const { return fPictureFormat; }
  // Every pixel opaque: the picture's format has no alpha.
  bool Opaque() const { return !HasAlpha(fPictureFormat); }
  // A sheet with aprons between its cells (a 1 x 1 sheet still has them).
  bool Animated() const { return fAnimated; }
  int32_t Columns() const { return fColumns; }
  int32_t Rows() const { return fRows; }
  int32_t CellWidth() const { return fCellWidth; }
  int32_t CellHeight() const { return fCellHeight; }

  // The size of the view.
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // count view pixels of row y from x on, as 0xAARRGGBB; places outside the
  // view repeat its edge. The pixels must be held (Acquire).
  void ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const;

  // Once every tile is filled the pixels need not stay in memory: a view
  // that can fetch them again lets go of them (and so does its source), and
  // fetches them when a tile is filled again, after a lost device.
  void SetRefetch(TPictureRefetch refetch);
  bool Holds() const { return static_cast<bool>(fPicture); }
  // The pixels, fetched again when they were let go; false when they cannot be had.
  bool Acquire();
  // Lets go of the pixels when they can be fetched again; the others stay.
  void LetGo();

  // A rectangle of picture pixels (within one cell) in view coordinates: the
  // cell is the one holding the rectangle's centre.
  TRectF ToView(const TRectF& picture) const;

 private:
  // The picture column (or row) shown at view place v along a side of cells
  // of size cell, count of them.
  static int32_t SourceAt(int32_t v, int32_t cell, int32_t count);

  TRef<TBitmap> fPicture;
  TPictureRefetch fRefetch;
  int32_t fPictureWidth = 0, fPictureHeight = 0;
  TPixelFormat fPictureFormat = TPixelFormat::Argb32;
  bool fAnimated = false;
  int32_t fColumns = 1, fRows = 1;
  int32_t fCellWidth = 0, fCellHeight = 0;
  int32_t fWidth = 0, fHeight = 0;
};

}  // namespace viv
