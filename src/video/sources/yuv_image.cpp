/*
 * Allocates and hands out the pixel planes of a frame container. The constructor checks the size
 * against the frame limits, then fills only the planes that the wanted form uses. Every accessor
 * goes through Find, which treats an out-of-range number or an empty plane as absent, so callers
 * get null or 0 for planes the container does not hold.
 */
#include "video/sources/yuv_image.h"

#include <algorithm>

#include "base/exceptions.h"
#include "video/sources/frame_source.h"

namespace viv {
namespace {

// Mid value of an 8-bit sample, so that freshly filled chroma planes add no colour.
constexpr uint8_t kNeutralChroma = 128;

}  // namespace

TYUVImage::TYUVImage(int32_t width, int32_t height, TWants wants)
    : fWidth(width), fHeight(height), fWants(wants) {
  // The product is taken in 64 bits, so two sides that are each within the limit cannot overflow
  // int32 before the pixel-count check.
  VIV_ASSERT(width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide &&
                 int64_t{width} * height <= kMaxFramePixels,
             "Bad frame container size");
  auto make = [](TPlane& plane, int32_t w, int32_t h, size_t bytesPerSample, uint8_t fill) {
    plane.Width = w;
    plane.Height = h;
    // Rows are packed with no padding: a grey plane 10 samples wide has a pitch of 20 bytes.
    plane.Pitch = static_cast<size_t>(w) * bytesPerSample;
    plane.Bytes.assign(plane.Pitch * static_cast<size_t>(h), fill);
  };
  switch (wants) {
    case TWants::Planes: {
      // The sides are halved with rounding up, so an odd last row or column still has chroma: a
      // 5x3 frame gets 3x2 chroma planes.
      int32_t halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
      make(fPlanes[kPlaneY], width, height, 1, 0);
      make(fPlanes[kPlaneU], halfWidth, halfHeight, 1, kNeutralChroma);
      make(fPlanes[kPlaneV], halfWidth, halfHeight, 1, kNeutralChroma);
      break;
    }
    case TWants::Grey: make(fPlanes[kPlaneGrey16], width, height, 2, 0); break;
    case TWants::Rgba: make(fPlanes[kPlaneRgba], width, height, 4, 0); break;
  }
}

const TYUVImage::TPlane* TYUVImage::Find(int plane) const {
  if (plane < 0 || plane >= kPlaneCount) return nullptr;
  const TPlane& found = fPlanes[plane];
  // Only planes that hold bytes count as present; every plane the constructor makes is at least
  // 1x1.
  return found.Bytes.empty() ? nullptr : &found;
}

bool TYUVImage::HasPlane(int plane) const { return Find(plane) != nullptr; }

uint8_t* TYUVImage::Plane(int plane) {
  const TPlane* found = Find(plane);
  return found ? const_cast<uint8_t*>(found->Bytes.data()) : nullptr;
}

const uint8_t* TYUVImage::Plane(int plane) const {
  const TPlane* found = Find(plane);
  return found ? found->Bytes.data() : nullptr;
}

size_t TYUVImage::Pitch(int plane) const {
  const TPlane* found = Find(plane);
  return found ? found->Pitch : 0;
}

int32_t TYUVImage::PlaneWidth(int plane) const {
  const TPlane* found = Find(plane);
  return found ? found->Width : 0;
}

int32_t TYUVImage::PlaneHeight(int plane) const {
  const TPlane* found = Find(plane);
  return found ? found->Height : 0;
}

size_t TYUVImage::ByteSize() const {
  size_t total = 0;
  // The planes that were never filled are empty and add nothing to the total.
  for (const TPlane& plane : fPlanes) total += plane.Bytes.size();
  return total;
}

}  // namespace viv
