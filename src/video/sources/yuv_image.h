// A frame container: the pixels of one decoded video frame in the form its
// drawer wants (three planes of 4:2:0 YUV, a 16-bit grey plane, or RGBA rows),
// and the number of the frame it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ref_object.h"

namespace viv {

// Planes by number.
inline constexpr int kPlaneY = 0;       // luma, width x height bytes
inline constexpr int kPlaneU = 1;       // chroma, ceil(width / 2) x ceil(height / 2) bytes
inline constexpr int kPlaneV = 2;       // likewise
inline constexpr int kPlaneGrey16 = 3;  // limited-range grey as 5-6-5, width x height x 2 bytes
inline constexpr int kPlaneRgba = 4;    // 0xAARRGGBB little-endian (B, G, R, A bytes), width x 4
inline constexpr int kPlaneCount = 5;

// The frame number of a container that holds no frame.
inline constexpr int64_t kNoFrame = -2;

class TYUVImage : public TRefObject {
 public:
  // What the drawer of this container wants. Planes: planes 0, 1 and 2 are
  // held; Grey: plane 3; Rgba: plane 4.
  enum class TWants : uint8_t { Planes, Grey, Rgba };

  // The planes are allocated at once (zeroed luma, neutral chroma). Sizes
  // outside 1 ... kMaxFrameSide (see frame_source.h) raise EAssertionFailed:
  // callers make containers of a source's size, which is already checked.
  TYUVImage(int32_t width, int32_t height, TWants wants);

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  TWants Wants() const { return fWants; }
  bool WantsRgba() const { return fWants == TWants::Rgba; }
  bool WantsGrey() const { return fWants == TWants::Grey; }
  bool HasPlane(int plane) const;

  // The rows of a plane, Pitch(plane) bytes apart; none when the container
  // does not hold that plane.
  uint8_t* Plane(int plane);
  const uint8_t* Plane(int plane) const;
  size_t Pitch(int plane) const;
  // The plane's size in samples (the chroma planes are half size, rounded up).
  int32_t PlaneWidth(int plane) const;
  int32_t PlaneHeight(int plane) const;

  // The frame the pixels show, or kNoFrame. Set by whoever fills the planes
  // (the extractor, under its lock).
  int64_t FrameNumber() const { return fFrameNumber; }
  void SetFrameNumber(int64_t frame) { fFrameNumber = frame; }

  // Bytes held by all planes.
  size_t ByteSize() const;

 private:
  struct TPlane {
    std::vector<uint8_t> Bytes;
    size_t Pitch = 0;
    int32_t Width = 0, Height = 0;
  };
  const TPlane* Find(int plane) const;

  int32_t fWidth, fHeight;
  TWants fWants;
  TPlane fPlanes[kPlaneCount];
  int64_t fFrameNumber = kNoFrame;
};

}  // namespace viv
