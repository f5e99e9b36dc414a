/*
 * Makes a white ramp texture, kWidth texels wide and one high, whose alpha falls from opaque to
 * clear, and uses it to fade the flagged edges of a box. DrawBox splits the box into an untextured
 * interior and fringe pieces. Each fringe piece samples the ramp at its clear end on outer corners
 * and its opaque end on inner ones.
 */
#include "render/textures/box_antialiaser.h"

#include <cmath>

#include "render/device/edge_quads.h"
#include "render/device/screen.h"
#include "render/device/surface_formats.h"

namespace viv {

TBoxAntiTexture::TBoxAntiTexture() : TCustomTexture({kWidth, 1}, TSurfaceFormat::Argb32) {}

// For i = 32: 255 * 31 / 63 is about 125.48, rounded to 125.
uint8_t TBoxAntiTexture::RampAlpha(int32_t i) {
  // 255 at texel 0 down to 0 at texel 63, in 63 equal steps.
  return static_cast<uint8_t>(std::lround(255.0 * (kWidth - 1 - i) / (kWidth - 1)));
}

bool TBoxAntiTexture::FillContents(T3DTexture& texture) {
  TRef<T3DSurface> level = texture.GetLevel(0);
  TSurfaceLock lock = level ? level->Lock({}, TLockMode::WriteOnly) : TSurfaceLock{};
  // The row buffer is fixed at kWidth, so a level of any other width is refused.
  if (!lock.IsValid() || lock.Rect.Width() != kWidth) return false;
  uint32_t row[kWidth];
  for (int32_t i = 0; i < kWidth; ++i)
    row[i] = static_cast<uint32_t>(RampAlpha(i)) << 24 | 0xFFFFFF;
  ArgbRowToSurface(lock.Format, row, kWidth, lock.Row(0));
  return level->Unlock(lock);
}

TBoxAntialiaser::TBoxAntialiaser(T3DScreen& screen) : fRamp(MakeRef<TBoxAntiTexture>()) {
  screen.Register(*fRamp);
}

bool TBoxAntialiaser::DrawBox(T3DScreen& screen, const TScreenVertex (&corners)[4],
                              uint8_t edgeFlags) {
  // With no flagged edge the box is drawn as it is, without the ramp.
  if ((edgeFlags & kAllEdges) == 0) return screen.DrawQuad(corners, {});
  T3DRenderer* renderer = screen.Renderer();
  T3DTexture* ramp =
      renderer && fRamp->Screen() == &screen ? fRamp->GetTexture(*renderer) : nullptr;
  if (!ramp) return false;
  // Clamped so coordinates at the texel centres near either end never wrap to the other end.
  ramp->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
  TEdgeQuadPieces pieces;
  SplitEdgeAntialiasedQuad(screen, corners, edgeFlags, pieces);
  bool ok = screen.DrawQuad(pieces.Interior, {});
  const TBatchTexture textures[] = {{ramp, false, true}};
  for (int k = 0; k < pieces.FringeCount; ++k) {
    TFringePiece& piece = pieces.Fringe[static_cast<size_t>(k)];
    for (size_t c = 0; c < 4; ++c)
      piece.Corners[c].Tex[0] = {
          piece.Outer[c] ? TBoxAntiTexture::kClearU : TBoxAntiTexture::kOpaqueU, 0.5f};
    // Every fringe is drawn even after one fails.
    ok = screen.DrawQuad(piece.Corners, textures) && ok;
  }
  return ok;
}

}  // namespace viv
