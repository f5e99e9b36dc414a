/*
 * Builds a GL renderer over an off-screen target so tests can draw quads straight to the device
 * without going through the screen's batcher. It also reads back buffers as flat row-major vectors
 * of 0xAARRGGBB and compares colours channel by channel. DrawQuad, Pixels and Pixel should only be
 * used once Ready() is true.
 */
#include "render_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/device/screen.h"
#include "render/gl/gl_engine.h"

namespace viv::test {

// Sets a screen projection over the target's client rect, so quad coordinates are in pixels. If no
// renderer can be made, a failure is recorded, fRenderer stays null and no frame is begun.
TOffscreenRenderer::TOffscreenRenderer(int32_t width, int32_t height)
    : fEngine(CreateGLEngine()), fTarget(MakeRef<TOffscreenTarget>(width, height)) {
  fRenderer = fEngine->CreateRenderer(*fTarget, fTarget->ClientRect());
  EXPECT_TRUE(fRenderer) << "no off-screen renderer (EGL without a surface)";
  if (!fRenderer) return;
  EXPECT_TRUE(fRenderer->BeginFrame());
  fRenderer->SetTransform(TTransformKind::Projection, ScreenProjection({width, height}));
}

std::vector<uint32_t> TOffscreenRenderer::Pixels() const {
  TRef<T3DSurface> back;
  if (!fRenderer || !fRenderer->GetBackBuffer(back)) return {};
  TPixelSize size = back->GetSize();
  TBitmap bitmap(size.Width, size.Height, TPixelFormat::Argb32);
  EXPECT_TRUE(back->CopyTo(bitmap));
  std::vector<uint32_t> pixels(static_cast<size_t>(size.Width) * size.Height);
  std::memcpy(pixels.data(), bitmap.Data(), pixels.size() * 4);
  return pixels;
}

uint32_t TOffscreenRenderer::Pixel(int32_t x, int32_t y) const {
  std::vector<uint32_t> pixels = Pixels();
  TPixelRect client = fTarget->ClientRect();
  // Reads the whole back buffer on every call. On a 4 x 4 target, (1, 2) is index 2 x 4 + 1 = 9,
  // and at() throws if the readback came back empty.
  return pixels.at(static_cast<size_t>(y) * client.Width() + x);
}

void TOffscreenRenderer::DrawQuad(float left, float top, float right, float bottom, uint32_t colour,
                                  TBaseTexture* texture, TBlendMode mode) {
  struct TVertex {
    float X, Y, Z;
    uint32_t Colour;
    float U, V;
  };
  // The batcher's pixel centre: screen coordinates minus (0.5, 0.5).
  left -= 0.5f, right -= 0.5f, top -= 0.5f, bottom -= 0.5f;
  // Two triangles make the quad: top-left, top-right, bottom-left, then top-right, bottom-right,
  // bottom-left, with U, V going from 0 to 1 across it.
  const TVertex vertices[] = {{left, top, 0, colour, 0, 0},     {right, top, 0, colour, 1, 0},
                              {left, bottom, 0, colour, 0, 1},  {right, top, 0, colour, 1, 0},
                              {right, bottom, 0, colour, 1, 1}, {left, bottom, 0, colour, 0, 1}};
  TVertexFormat format{kVertexDiffuse, 1, TPrimitive::TriangleList};
  auto list = fRenderer->CreateVertexList(6, format);
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->Write(0, vertices, 6));
  TBaseTexture* textures[] = {texture};
  // The texture count is 0 when none is given, so the null entry in the array is not handed to the
  // renderer.
  ASSERT_TRUE(fRenderer->DrawVertexList(*list, textures, texture ? 1 : 0, mode));
}

// Compares the four bytes separately: 0xFF800000 against 0xFF7F0001 gives max(0, 1, 0, 1) = 1.
int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

std::vector<uint32_t> ScreenPixels(T3DScreen& screen) {
  TRef<T3DSurface> back;
  // Returns an empty vector on any failure without recording it, whereas Pixels() records a failed
  // copy.
  if (!screen.Renderer() || !screen.Renderer()->GetBackBuffer(back)) return {};
  TPixelSize size = back->GetSize();
  TBitmap bitmap(size.Width, size.Height, TPixelFormat::Argb32);
  if (!back->CopyTo(bitmap)) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(size.Width) * size.Height);
  std::memcpy(pixels.data(), bitmap.Data(), pixels.size() * 4);
  return pixels;
}

}  // namespace viv::test
