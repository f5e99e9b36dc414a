// The textures of one video stream: three planes (luma at full size, U and
// V at half width and height) or one RGBA picture. The decoder hands each
// frame over; the planes keep a copy so a lost device gets them back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/device/device_resource.h"

namespace viv {

// One plane of a frame as a texture of its own format.
class TVideoPlaneTexture : public TCustomTexture {
 public:
  TVideoPlaneTexture(TPixelSize size, TSurfaceFormat format) : TCustomTexture(size, format) {}
  // Copies rows of the plane (pitch bytes apart) into the kept copy.
  void SetPixels(const uint8_t* pixels, size_t pitch);
  // Takes rows of the plane that stay as they are while keeper lives: no
  // copy; the texture is filled from them when next drawn. None (no pixels)
  // shows neutral chroma.
  void ShowPixels(const uint8_t* pixels, size_t pitch, TRef<TRefObject> keeper);
  // Lets go of the rows shown; the texture keeps its contents until the
  // device is lost.
  void DropPixels();
  // The rows the texture is filled from (tightly packed or not), or none.
  const uint8_t* Rows() const { return fRows; }
  size_t RowPitch() const { return fRowPitch; }
  // Planes written to the device by every video texture of the process (for
  // benchmarks).
  static int64_t UploadsInProcess();

 protected:
  bool FillContents(T3DTexture& texture) override;

 private:
  std::vector<uint8_t> fPixels;  // a copy, when the rows were copied
  const uint8_t* fRows = nullptr;
  size_t fRowPitch = 0;
  TRef<TRefObject> fKeeper;  // keeps fRows when they are not the copy
};

class T3DYUV : public TRefObject {
 public:
  enum class TKind : uint8_t { Planes, Grey, Rgba };
  // The largest side of a frame; larger ones are refused.
  static constexpr int32_t kMaxSide = 16384;

  // Kind 0 asks for planes: three when planes are supported, else one grey
  // picture of the luma; any other kind one RGBA picture.
  T3DYUV(T3DScreen& screen, int32_t width, int32_t height, int kind, bool planesSupported);
  TKind Kind() const { return fKind; }
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t PlaneCount() const { return static_cast<int32_t>(fPlanes.size()); }
  TVideoPlaneTexture& Plane(int32_t index) const { return *fPlanes[static_cast<size_t>(index)]; }

  // A decoded frame: the planes of a planar frame (U and V may be none for
  // a grey frame), or the 0xAARRGGBB rows of an RGBA frame in plane 0.
  // Copied.
  void SetFrame(const std::array<const uint8_t*, 3>& planes, const std::array<size_t, 3>& pitches);
  // The same without a copy: the planes stay as they are while keeper lives
  // (a decoded frame's container held for drawing), and go up to the device
  // when the frame is drawn, once.
  void ShowFrame(const std::array<const uint8_t*, 3>& planes, const std::array<size_t, 3>& pitches,
                 const TRef<TRefObject>& keeper);
  // Lets go of the frame's planes (what the textures hold stays drawable).
  void DropFrame();

 private:
  TKind fKind;
  int32_t fWidth, fHeight;
  std::vector<TRef<TVideoPlaneTexture>> fPlanes;
};

}  // namespace viv
