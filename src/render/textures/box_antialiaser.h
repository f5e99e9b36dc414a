// Boxes (untextured quads, possibly with gradient corner colours) with faded
// edges whose fade comes from a small ramp texture instead of the vertex
// alpha, so the corner colours keep their own alpha all the way out.
#pragma once

#include <cstdint>

#include "render/device/device_resource.h"
#include "render/device/vertex_batcher.h"

namespace viv {

class T3DScreen;

// White, fading linearly from opaque at its first texel to transparent at
// its last, across its width.
class TBoxAntiTexture : public TCustomTexture {
 public:
  static constexpr int32_t kWidth = 64;
  TBoxAntiTexture();
  // The alpha of texel i.
  static uint8_t RampAlpha(int32_t i);
  // The coordinates of the first and last texel centres: sampled with
  // bilinear filtering in between, the alpha falls linearly from 255 to 0.
  static constexpr float kOpaqueU = 0.5f / kWidth;
  static constexpr float kClearU = (kWidth - 0.5f) / kWidth;

 protected:
  bool FillContents(T3DTexture& texture) override;
};

class TBoxAntialiaser {
 public:
  // Registers its ramp with the screen.
  explicit TBoxAntialiaser(T3DScreen& screen);
  TBoxAntialiaser(const TBoxAntialiaser&) = delete;
  TBoxAntialiaser& operator=(const TBoxAntialiaser&) = delete;

  // The box (corners as DrawQuad takes them; their colours are the box's)
  // with the flagged edges (kEdgeLeft and the others of edge_quads.h) faded
  // over about one screen pixel; the other edges stay hard. False when the
  // screen cannot draw or the ramp cannot be made.
  bool DrawBox(T3DScreen& screen, const TScreenVertex (&corners)[4], uint8_t edgeFlags);
  TBoxAntiTexture& Ramp() { return *fRamp; }

 private:
  TRef<TBoxAntiTexture> fRamp;
};

}  // namespace viv
