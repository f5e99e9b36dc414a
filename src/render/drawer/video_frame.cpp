/*
 * Keeps each video plane's pixels either as a copy of its own (SetPixels) or as borrowed rows kept
 * alive by a keeper object (ShowPixels), and fills the device texture from whichever rows fRows
 * points at when the texture asks for its contents. T3DYUV makes one or three plane textures for
 * the requested kind, registers each with the screen, and hands every frame to them plane by
 * plane. Each change of rows ends with Invalidate. A process-wide counter counts the plane writes
 * FillContents starts.
 */
#include "render/drawer/video_frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/exceptions.h"
#include "render/device/screen.h"

namespace viv {

namespace {

// Incremented with relaxed order, so it is only a running count and orders nothing else.
std::atomic<int64_t> gUploads{0};

}  // namespace

int64_t TVideoPlaneTexture::UploadsInProcess() { return gUploads.load(); }

void TVideoPlaneTexture::SetPixels(const uint8_t* pixels, size_t pitch) {
  TPixelSize size = GetSize();
  // Packed row length: a 1920-wide L8 plane has 1920 bytes per row, so a 1080-row frame is copied
  // as 1080 rows of 1920 bytes, skipping whatever padding lies beyond that in each source pitch.
  size_t rowBytes = static_cast<size_t>(size.Width) * SurfaceBytesPerPixel(Format());
  // Borrowed rows from an earlier ShowPixels are let go, since fRows is repointed at the copy
  // below.
  fKeeper.Reset();
  fPixels.resize(rowBytes * static_cast<size_t>(size.Height));
  if (pixels) {
    for (int32_t y = 0; y < size.Height; ++y)
      std::memcpy(fPixels.data() + rowBytes * static_cast<size_t>(y),
                  pixels + pitch * static_cast<size_t>(y), rowBytes);
  } else {
    // A plane the frame lacks: neutral chroma.
    std::fill(fPixels.begin(), fPixels.end(), uint8_t{128});
  }
  // Set after the resize, so the pointer stays valid until fPixels is changed again.
  fRows = fPixels.data();
  fRowPitch = rowBytes;
  Invalidate();
}

void TVideoPlaneTexture::ShowPixels(const uint8_t* pixels, size_t pitch, TRef<TRefObject> keeper) {
  // No pixels falls back to the copied neutral plane, and no keeper is kept.
  if (!pixels) {
    SetPixels(nullptr, 0);
    return;
  }
  // The copy's memory is released because the borrowed rows replace it.
  fPixels.clear();
  fPixels.shrink_to_fit();
  fRows = pixels;
  fRowPitch = pitch;
  fKeeper = std::move(keeper);
  Invalidate();
}

void TVideoPlaneTexture::DropPixels() {
  // Only borrowed rows are dropped; a copy made by SetPixels stays, so the texture can still be
  // filled from it.
  if (!fKeeper) return;
  fKeeper.Reset();
  fRows = nullptr;
  fRowPitch = 0;
}

bool TVideoPlaneTexture::FillContents(T3DTexture& texture) {
  // With no rows, as after DropPixels, the texture is left untouched and false is returned.
  if (!fRows) return false;
  TRef<T3DSurface> level = texture.GetLevel(0);
  // Counted before the write, so a missing level or a failed write still counts.
  gUploads.fetch_add(1, std::memory_order_relaxed);
  return level && level->WriteRows(fRows, fRowPitch);
}

T3DYUV::T3DYUV(T3DScreen& screen, int32_t width, int32_t height, int kind, bool planesSupported)
    : fWidth(width), fHeight(height) {
  // Checked before any plane is made or registered, so a refused size registers nothing.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw TCommonException("Bad video frame size " + std::to_string(width) + " x " +
                           std::to_string(height));
  auto add = [&](TPixelSize size, TSurfaceFormat format) {
    auto plane = MakeRef<TVideoPlaneTexture>(size, format);
    screen.Register(*plane);
    fPlanes.push_back(plane);
  };
  if (kind == 0 && planesSupported) {
    fKind = TKind::Planes;
    add({width, height}, TSurfaceFormat::L8);
    // Odd sides keep their last chroma sample out; a side of 1 keeps one.
    TPixelSize half{std::max(width / 2, 1), std::max(height / 2, 1)};
    add(half, TSurfaceFormat::L8);
    add(half, TSurfaceFormat::L8);
  } else if (kind == 0) {
    fKind = TKind::Grey;
    add({width, height}, TSurfaceFormat::L8);
  } else {
    fKind = TKind::Rgba;
    add({width, height}, TSurfaceFormat::Argb32);
  }
}

void T3DYUV::SetFrame(const std::array<const uint8_t*, 3>& planes,
                      const std::array<size_t, 3>& pitches) {
  // Only as many entries as there are planes are read: a Grey or Rgba frame uses index 0 alone.
  for (size_t i = 0; i < fPlanes.size(); ++i) fPlanes[i]->SetPixels(planes[i], pitches[i]);
}

void T3DYUV::ShowFrame(const std::array<const uint8_t*, 3>& planes,
                       const std::array<size_t, 3>& pitches, const TRef<TRefObject>& keeper) {
  for (size_t i = 0; i < fPlanes.size(); ++i) fPlanes[i]->ShowPixels(planes[i], pitches[i], keeper);
}

void T3DYUV::DropFrame() {
  for (auto& plane : fPlanes) plane->DropPixels();
}

}  // namespace viv
