#include "render/textures/tile_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace viv {

TTileBitmap::TTileBitmap(TRef<TBitmap> picture, const TSheetLayout* sheet)
    : fPicture(std::move(picture)),
      fPictureWidth(fPicture->Width()),
      fPictureHeight(fPicture->Height()),
      fPictureFormat(fPicture->Format()) {
  int32_t width = fPictureWidth, height = fPictureHeight;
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

namespace {

// count pixels of a row from its column first on, as 0xAARRGGBB.
void ReadPlainRun(const TBitmap& picture, int32_t y, int32_t first, int32_t count, uint32_t* out) {
  const uint8_t* p = picture.Row(y) + static_cast<size_t>(first) * BytesPerPixel(picture.Format());
  switch (picture.Format()) {
    case TPixelFormat::Argb32:
      std::memcpy(out, p, static_cast<size_t>(count) * 4);  // 0xAARRGGBB little-endian
      return;
    case TPixelFormat::Rgb24:
      for (int32_t i = 0; i < count; ++i, p += 3)
        out[i] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      return;
    case TPixelFormat::Gray8:
      for (int32_t i = 0; i < count; ++i) out[i] = 0xFF000000u | p[i] * 0x010101u;
      return;
  }
}

}  // namespace

void TTileBitmap::ReadRow(int32_t x, int32_t y, int32_t count, uint32_t* out) const {
  if (!fAnimated) {
    // The run inside the picture at once, the apron's repeated edge around it.
    int32_t py = std::clamp(y, 0, fPictureHeight - 1), last = fPictureWidth - 1;
    int32_t begin = std::clamp(x, 0, last + 1), end = std::clamp(x + count, 0, last + 1);
    int32_t i = 0;
    for (; i < count && x + i < begin; ++i)
      out[i] = fPicture->Pixel(std::clamp(x + i, 0, last), py);
    if (end > begin) {
      ReadPlainRun(*fPicture, py, begin, end - begin, out + i);
      i += end - begin;
    }
    for (; i < count; ++i) out[i] = fPicture->Pixel(std::clamp(x + i, 0, last), py);
    return;
  }
  int32_t py = SourceAt(y, fCellHeight, fRows);
  for (int32_t i = 0; i < count; ++i)
    out[i] = fPicture->Pixel(SourceAt(x + i, fCellWidth, fColumns), py);
}

void TTileBitmap::SetRefetch(TPictureRefetch refetch) { fRefetch = std::move(refetch); }

bool TTileBitmap::Acquire() {
  if (fPicture) return true;
  if (!fRefetch.Fetch) return false;
  TRef<TBitmap> picture = fRefetch.Fetch();
  // Anything but the same picture would not fit the tiles laid out for it.
  if (!picture || picture->Width() != fPictureWidth || picture->Height() != fPictureHeight ||
      picture->Format() != fPictureFormat)
    return false;
  fPicture = std::move(picture);
  return true;
}

void TTileBitmap::LetGo() {
  if (!fPicture || !fRefetch.Fetch) return;
  fPicture.Reset();
  if (fRefetch.Forget) fRefetch.Forget();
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
