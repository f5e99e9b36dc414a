#include "render/drawer/video_frame.h"

#include <algorithm>
#include <cstring>

#include "base/exceptions.h"
#include "render/device/screen.h"

namespace viv {

void TVideoPlaneTexture::SetPixels(const uint8_t* pixels, size_t pitch) {
  TPixelSize size = GetSize();
  size_t rowBytes = static_cast<size_t>(size.Width) * SurfaceBytesPerPixel(Format());
  fPixels.resize(rowBytes * static_cast<size_t>(size.Height));
  if (pixels) {
    for (int32_t y = 0; y < size.Height; ++y)
      std::memcpy(fPixels.data() + rowBytes * static_cast<size_t>(y),
                  pixels + pitch * static_cast<size_t>(y), rowBytes);
  } else {
    // A plane the frame lacks: neutral chroma.
    std::fill(fPixels.begin(), fPixels.end(), uint8_t{128});
  }
  Invalidate();
}

bool TVideoPlaneTexture::FillContents(T3DTexture& texture) {
  if (fPixels.empty()) return false;
  TRef<T3DSurface> level = texture.GetLevel(0);
  TSurfaceLock lock = level ? level->Lock({}, TLockMode::WriteOnly) : TSurfaceLock{};
  if (!lock.IsValid()) return false;
  size_t rowBytes = static_cast<size_t>(GetSize().Width) * SurfaceBytesPerPixel(Format());
  for (int32_t y = 0; y < lock.Rect.Height(); ++y)
    std::memcpy(lock.Row(y), fPixels.data() + rowBytes * static_cast<size_t>(y), rowBytes);
  return level->Unlock(lock);
}

T3DYUV::T3DYUV(T3DScreen& screen, int32_t width, int32_t height, int kind, bool planesSupported)
    : fWidth(width), fHeight(height) {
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
  for (size_t i = 0; i < fPlanes.size(); ++i) fPlanes[i]->SetPixels(planes[i], pitches[i]);
}

}  // namespace viv
