#include "render/textures/tile_bitmap.h"

#include <algorithm>
#include <cmath>

namespace viv {

TTileBitmap::TTileBitmap(TRef<TBitmap> picture, const TSheetLayout* sheet)
    : fPicture(std::move(picture)) {
  int32_t width = fPicture->Width(), height = fPicture->Height();
  fWidth = fCellWidth = width;
  fHeight = fCellHeight = height;
  if (!sheet) return;
  int32_t columns = sheet->Columns, rows = sheet->Rows;
  bool usable = columns >= 1 && rows >= 1 && columns <= kMaxSheetCells && rows <= kMaxSheetCells &&
                width / columns >= 1 && height / rows >= 1;
  if (!usable) columns = rows = 1;
  fAnimated = true;
  fColumns = columns, fRows = rows;
  fCellWidth = width / columns, fCellHeight = height / rows;
  fWidth = columns * (fCellWidth + 2);
  fHeight = rows * (fCellHeight + 2);
}

int32_t TTileBitmap::SourceAt(int32_t v, int32_t cell, int32_t count) {
  int32_t stride = cell + 2;
  v = std::clamp(v, 0, count * stride - 1);
  int32_t index = v / stride;
  // Place 0 of a cell's stretch is its apron before, cell + 1 the one after.
  return index * cell + std::clamp(v % stride - 1, 0, cell - 1);
}

void TTileBitmap::ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const {
  if (!fAnimated) {
    int32_t py = std::clamp(y, 0, fPicture->Height() - 1), last = fPicture->Width() - 1;
    for (int32_t i = 0; i < count; ++i) out[i] = fPicture->Pixel(std::clamp(x + i, 0, last), py);
    return;
  }
  int32_t py = SourceAt(y, fCellHeight, fRows);
  for (int32_t i = 0; i < count; ++i)
    out[i] = fPicture->Pixel(SourceAt(x + i, fCellWidth, fColumns), py);
}

TRectF TTileBitmap::ToView(const TRectF& picture) const {
  if (!fAnimated) return picture;
  // Cell c starts at c x cell in the picture and at c x (cell + 2) + 1 in the view.
  auto shift = [](float centre, int32_t cell, int32_t count) {
    float index = std::floor(centre / static_cast<float>(cell));
    if (!(index > 0)) index = 0;  // NaN too
    int32_t c = static_cast<int32_t>(std::min(index, static_cast<float>(count - 1)));
    return static_cast<float>(2 * c + 1);
  };
  float dx = shift((picture.Left + picture.Right) / 2, fCellWidth, fColumns);
  float dy = shift((picture.Top + picture.Bottom) / 2, fCellHeight, fRows);
  return {picture.Left + dx, picture.Top + dy, picture.Right + dx, picture.Bottom + dy};
}

}  // namespace viv
