// The GL renderer off screen: what it draws, read back and compared with
// values worked out from the blend rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/device/surface_formats.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace viv {
namespace {

using test::ChannelDistance;
using test::TOffscreenRenderer;

// All four channels full, so opaque white; as a vertex colour it leaves modulated texels
// unchanged.
constexpr uint32_t kWhite = 0xFFFFFFFF;

TEST(GLRenderer, CapabilitiesOfTheDevice) {
  TOffscreenRenderer r(4, 4);
  ASSERT_TRUE(r.Ready());
  T3DEngine& engine = r.Engine();
  // GL 3.3 core has GLSL 3.30: shader model 3.0, so the best tier.
  EXPECT_EQ(engine.GetCapInt("PixelShaderVersion", 0), PixelShaderVersion(3, 0));
  EXPECT_EQ(engine.QualityTier(0), 2);
  EXPECT_GE(engine.GetCapInt("maxtexwidth", 0), 4096);  // GL 3.3 guarantees 1024; Mesa has more
  EXPECT_EQ(engine.GetCapInt("maxtexheight", 0), engine.GetCapInt("maxtexwidth", 0));
  EXPECT_NE(engine.GetCapInt("raster", 0) & kRasterMipMapLodBias, 0);
  EXPECT_EQ(engine.GetCapInt("no such thing", 0), 0);
  EXPECT_FALSE(engine.GetCapText("vendor", 0).empty());
  EXPECT_EQ(engine.GetCapText("maxtexwidth", 0), "");
  // The renderer reports pixel centres half a pixel in from the top-left corner on both axes.
  std::array<float, 2> centre = r.Renderer().GetPixelCentre();
  EXPECT_EQ(centre[0], 0.5f);
  EXPECT_EQ(centre[1], 0.5f);
}

// Clear with an empty list covers the whole target. Rectangles are left, top, right, bottom with
// the right and bottom edges excluded: {2, 1, 5, 3} covers x 2 to 4 and y 1 to 2, so (5, 1) and
// (2, 3) keep the first colour.
TEST(GLRenderer, ClearsTheTargetOrRectangles) {
  TOffscreenRenderer r(8, 6);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  ASSERT_TRUE(renderer.Clear({}, kClearColour | kClearStencil, 0xFF336699, 1));
  // Pixels() gives 0xAARRGGBB values, rows top first, so pixel (x, y) of this 8-wide target is at
  // y x 8 + x.
  for (uint32_t pixel : r.Pixels()) ASSERT_EQ(pixel, 0xFF336699u);
  ASSERT_TRUE(renderer.Clear({{2, 1, 5, 3}, {7, 5, 8, 6}}, kClearColour, 0x80102030, 1));
  struct TCase {
    int32_t X, Y;
    uint32_t Colour;
  };
  const TCase kCases[] = {{2, 1, 0x80102030}, {4, 2, 0x80102030}, {5, 1, 0xFF336699},
                          {2, 3, 0xFF336699}, {1, 1, 0xFF336699}, {7, 5, 0x80102030},
                          {0, 0, 0xFF336699}};
  std::vector<uint32_t> pixels = r.Pixels();
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    EXPECT_EQ(pixels[static_cast<size_t>(c.Y) * 8 + c.X], c.Colour);
  }
}

TEST(GLRenderer, BlendModes) {
  // Colours over a known background, one channel at a time:
  //   source alpha a: out = s a + d (1 - a), alpha a + d (1 - a) (coverage,
  //                   so off-screen targets hold premultiplied colours);
  //   premultiplied:  out = s + d (1 - a);
  //   maximum:        out = max(s, d).
  struct TCase {
    const char* Name;
    uint32_t Background, Colour;
    TBlendMode Mode;
    uint32_t Expected;
  };
  // Maximum works per channel including alpha: FF over 10 gives FF, red 40 over 20 gives 40, green
  // 80 over 40 gives 80, blue 60 over 40 gives 60, so 0xFF408060. Over nothing, red is 255 x
  // 128/255 = 128.
  const TCase kCases[] = {
      // a = 128/255: red 255; green and blue 255 x 127/255 = 127; alpha
      // 128 + 255 x 127/255 = 255. Over transparent black alpha stays 128.
      {"alpha", kWhite, 0x80FF0000, TBlendMode::Untextured, 0xFFFF7F7F},
      {"alpha over nothing", 0, 0x80FF0000, TBlendMode::Untextured, 0x80800000},
      {"opaque colour", 0xFF000000, 0xFF204060, TBlendMode::Untextured, 0xFF204060},
      // Red 128 + 255 x 127/255 = 255; green 0 + 127; alpha 128 + 127.
      {"premultiplied", kWhite, 0x80800000, TBlendMode::Premultiplied, 0xFFFF7F7F},
      {"maximum", 0xFF404040, 0x10208060, TBlendMode::Maximum, 0xFF408060},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // A fresh target per case, so no earlier draw shows through.
    TOffscreenRenderer r(4, 4);
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.Renderer().Clear({}, kClearColour, c.Background, 1));
    r.DrawQuad(0, 0, 4, 4, c.Colour, nullptr, c.Mode);
    uint32_t got = r.Pixel(1, 2);
    // One level per channel allows for the rounding of values such as 127.5.
    EXPECT_LE(ChannelDistance(got, c.Expected), 1) << std::hex << got;
  }
}

TEST(GLRenderer, QuadsCoverExactlyTheirPixels) {
  TOffscreenRenderer r(6, 6);
  ASSERT_TRUE(r.Ready());
  r.Renderer().Clear({}, kClearColour, 0xFF000000, 1);
  // The quad runs from (1, 2) to (4, 5) with the far edges excluded, so exactly the 3 x 3 block x
  // 1 to 3, y 2 to 4 turns red.
  r.DrawQuad(1, 2, 4, 5, 0xFFFF0000);
  std::vector<uint32_t> pixels = r.Pixels();
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
      EXPECT_EQ(pixels[static_cast<size_t>(y) * 6 + x], inside ? 0xFFFF0000u : 0xFF000000u)
          << x << "," << y;
    }
  }
}

TEST(GLRenderer, TexturesModulateTheVertexColour) {
  TOffscreenRenderer r(2, 2);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  auto texture = renderer.CreateTexture(2, 2, 1, kManagedTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetLevelCount(), 1);
  // Filtering is off, so each output pixel takes a single texel unblended.
  texture->SetFiltering(false);
  const uint32_t texels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
  TRef<T3DSurface> level = texture->GetLevel(0);
  // An empty rectangle locks the whole level; the texels count only after Unlock succeeds.
  TSurfaceLock lock = level->Lock({}, TLockMode::ReadWrite);
  ASSERT_TRUE(lock.IsValid());
  // texels + 2 x y is row y of the 2-wide array, converted into whatever format the lock reports.
  for (int32_t y = 0; y < 2; ++y) ArgbRowToSurface(lock.Format, texels + 2 * y, 2, lock.Row(y));
  ASSERT_TRUE(level->Unlock(lock));

  renderer.Clear({}, kClearColour, 0xFF000000, 1);
  r.DrawQuad(0, 0, 2, 2, kWhite, texture.Get(), TBlendMode::Opaque);
  // White vertex colour with the Opaque mode gives back the texels exactly, red and green on top,
  // blue and grey below.
  EXPECT_EQ(r.Pixels(), std::vector<uint32_t>(std::begin(texels), std::end(texels)));
  // A half-grey vertex colour halves every channel: 255 x 128/255 = 128.
  r.DrawQuad(0, 0, 2, 2, 0xFF808080, texture.Get(), TBlendMode::Opaque);
  EXPECT_LE(ChannelDistance(r.Pixel(0, 0), 0xFF800000), 1);
  // Grey texel 0x80 times 0x80: 128 x 128/255 = 64.25, so 0x40.
  EXPECT_LE(ChannelDistance(r.Pixel(1, 1), 0xFF404040), 1);
}

TEST(GLRenderer, SurfacesInEveryFormatKeepTheirPixels) {
  TOffscreenRenderer r(1, 1);
  ASSERT_TRUE(r.Ready());
  const uint32_t kColours[] = {0x80FF0000, 0x4000FF00, 0xFF0000FF, 0x00FFFFFF};
  struct TCase {
    TSurfaceFormat Format;
    std::vector<uint32_t> Expected;  // what reads back
  };
  // Formats without alpha read back opaque. The 5- and 6-bit formats keep these colours exactly,
  // because every channel is 0 or 255 and both ends of a shorter range map back to them.
  const TCase kCases[] = {
      {TSurfaceFormat::Argb32, {0x80FF0000, 0x4000FF00, 0xFF0000FF, 0x00FFFFFF}},
      {TSurfaceFormat::Xrgb32, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {TSurfaceFormat::Rgb24, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {TSurfaceFormat::X1r5g5b5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {TSurfaceFormat::R5g6b5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      // Luminance: the mean of the channels, (255 + 1) / 3 = 85.
      {TSurfaceFormat::L8, {0xFF555555, 0xFF555555, 0xFF555555, 0xFFFFFFFF}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.Format));
    auto texture = r.Renderer().CreateTexture(2, 2, 1, kManagedTexture, c.Format);
    ASSERT_TRUE(texture);
    TRef<T3DSurface> level = texture->GetLevel(0);
    EXPECT_EQ(level->GetPixelFormat(), c.Format);
    TSurfaceLock lock = level->Lock({}, TLockMode::ReadWrite);
    ASSERT_TRUE(lock.IsValid());
    for (int32_t y = 0; y < 2; ++y) ArgbRowToSurface(c.Format, kColours + 2 * y, 2, lock.Row(y));
    ASSERT_TRUE(level->Unlock(lock));
    TBitmap back(2, 2, TPixelFormat::Argb32);
    ASSERT_TRUE(level->CopyTo(back));
    // Index i is column i % 2 and row i / 2 of the 2 x 2 bitmap.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(back.Pixel(i % 2, i / 2), c.Expected[i]) << i;
    // A lock of one pixel sees that pixel; a read-only lock writes nothing back.
    TSurfaceLock one = level->Lock({1, 1, 2, 2}, TLockMode::ReadOnly);
    ASSERT_TRUE(one.IsValid());
    uint32_t colour = 0;
    SurfaceRowToArgb(c.Format, one.Row(0), 1, &colour);
    EXPECT_EQ(colour, c.Expected[3]);
    // The first byte of the locked pixel is flipped. Because the lock is read-only, the copy after
    // Unlock must still show the old colour.
    one.Row(0)[0] ^= 0xFF;
    ASSERT_TRUE(level->Unlock(one));
    ASSERT_TRUE(level->CopyTo(back));
    EXPECT_EQ(back.Pixel(1, 1), c.Expected[3]);
  }
  // GL has no palettes.
  EXPECT_FALSE(r.Renderer().CreateTexture(2, 2, 1, kManagedTexture, TSurfaceFormat::P8));
}

TEST(GLRenderer, RenderTargetsAndStretchCopy) {
  TOffscreenRenderer r(4, 4);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  auto target = renderer.CreateTexture(4, 4, 1, kRenderTargetTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->IsRenderTarget());
  // A plain texture is no target.
  auto plain = renderer.CreateTexture(4, 4, 1, kManagedTexture, TSurfaceFormat::Argb32);
  // Only a texture made with kRenderTargetTexture is accepted as a target.
  EXPECT_FALSE(renderer.SetTarget(plain->GetLevel(0).Get()));

  ASSERT_TRUE(renderer.SetTarget(target->GetLevel(0).Get()));
  EXPECT_EQ(renderer.GetTarget().Get(), target->GetLevel(0).Get());
  renderer.Clear({}, kClearColour, 0xFF00FF00, 1);
  // Only the top-left 2 x 2 quarter turns red; the rest stays green.
  renderer.Clear({{0, 0, 2, 2}}, kClearColour, 0xFFFF0000, 1);
  // A null target returns drawing to the back buffer, which is what Pixels() reads.
  ASSERT_TRUE(renderer.SetTarget(nullptr));
  renderer.Clear({}, kClearColour, 0xFF000000, 1);
  TRef<T3DSurface> back;
  ASSERT_TRUE(renderer.GetBackBuffer(back));
  // The target's red quarter doubled into the top left half of the back buffer.
  ASSERT_TRUE(renderer.StretchCopy(*target->GetLevel(0), {0, 0, 2, 2}, *back, {0, 0, 4, 2}, false));
  std::vector<uint32_t> pixels = r.Pixels();
  // Indices below 8 are rows 0 and 1 of the 4-wide buffer.
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_EQ(pixels[static_cast<size_t>(i)], i < 8 ? 0xFFFF0000u : 0xFF000000u) << i;
  // Drawn into the target, the first row stays the top one.
  renderer.SetTarget(target->GetLevel(0).Get());
  r.DrawQuad(0, 0, 4, 1, 0xFF0000FF);
  TBitmap picture(4, 4, TPixelFormat::Argb32);
  ASSERT_TRUE(target->GetLevel(0)->CopyTo(picture));
  EXPECT_EQ(picture.Pixel(3, 0), 0xFF0000FFu);
  // Column 3 lay outside the red quarter, so row 1 there still holds the first green clear.
  EXPECT_EQ(picture.Pixel(3, 1), 0xFF00FF00u);
}

TEST(GLRenderer, CullingDropsCounterClockwiseFaces) {
  struct TVertex {
    float X, Y, Z;
    uint32_t Colour;
  };
  // On the screen (y down) the first runs counter-clockwise, the second clockwise.
  const TVertex kCounterClockwise[] = {
      {-0.5f, -0.5f, 0, 0xFFFF0000}, {-0.5f, 3.5f, 0, 0xFFFF0000}, {3.5f, -0.5f, 0, 0xFFFF0000}};
  const TVertex kClockwise[] = {
      {-0.5f, -0.5f, 0, 0xFF00FF00}, {3.5f, -0.5f, 0, 0xFF00FF00}, {-0.5f, 3.5f, 0, 0xFF00FF00}};
  for (bool culling : {false, true}) {
    SCOPED_TRACE(culling);
    TOffscreenRenderer r(4, 4);
    ASSERT_TRUE(r.Ready());
    T3DRenderer& renderer = r.Renderer();
    renderer.Clear({}, kClearColour, 0xFF000000, 1);
    renderer.SetCulling(culling);
    // Three vertices of position and colour with no texture coordinate sets, matching TVertex.
    auto list = renderer.CreateVertexList(3, {kVertexDiffuse, 0, TPrimitive::TriangleList});
    ASSERT_TRUE(list->Write(0, kCounterClockwise, 3));
    ASSERT_TRUE(renderer.DrawVertexList(*list, nullptr, 0, TBlendMode::Untextured));
    // Both triangles cover the top-left half of the target, including pixel (0, 0). With culling
    // on, the red one is dropped and the black clear remains.
    EXPECT_EQ(r.Pixel(0, 0), culling ? 0xFF000000u : 0xFFFF0000u);
    ASSERT_TRUE(list->Write(0, kClockwise, 3));
    ASSERT_TRUE(renderer.DrawVertexList(*list, nullptr, 0, TBlendMode::Untextured));
    // The clockwise triangle is drawn in both passes and covers whatever red was there.
    EXPECT_EQ(r.Pixel(0, 0), 0xFF00FF00u);
  }
}

TEST(GLRenderer, PixelShadersWithTheirConstants) {
  TOffscreenRenderer r(2, 2);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  // The shader's output is c[3] scaled by the vertex alpha. With white vertices, alpha is 1, so
  // the pixel is c[3] itself.
  auto shader = renderer.CreateShader(
      "#version 330 core\nin vec4 vColour;\nin vec2 vTex[7];\nuniform vec4 c[32];\n"
      "out vec4 fragColour;\nvoid main() { fragColour = c[3] * vColour.a; }\n",
      TShaderKind::Pixel);
  ASSERT_TRUE(shader);
  const float constants[] = {0.25f, 0.5f, 1.0f, 1.0f};
  // The four floats go into register 3 only, the c[3] the shader reads.
  ASSERT_TRUE(renderer.SetShaderConstants(3, constants, 1, false));
  ASSERT_TRUE(renderer.UseShader(shader.Get()));
  renderer.Clear({}, kClearColour, 0xFF000000, 1);
  r.DrawQuad(0, 0, 2, 2, kWhite);
  // 0.25, 0.5 and 1 of 255: 64 (63.75), 128 (127.5), 255.
  EXPECT_LE(ChannelDistance(r.Pixel(1, 0), 0xFF4080FF), 1);
  // With no shader, the vertex colour shows directly.
  ASSERT_TRUE(renderer.UseShader(nullptr));
  r.DrawQuad(0, 0, 2, 2, 0xFF102030);
  EXPECT_EQ(r.Pixel(1, 0), 0xFF102030u);
  // Code that does not compile gives no shader, with the compiler's words logged.
  test::TLogCapture log;
  EXPECT_FALSE(renderer.CreateShader("#version 330 core\nnot glsl", TShaderKind::Pixel));
  EXPECT_TRUE(log.Contains("CreateShader: "));
  // Register 31 plus two registers would need 33.
  EXPECT_FALSE(renderer.SetShaderConstants(31, constants, 2, false));  // past the 32 registers
}

TEST(GLRenderer, OnlyLocksThatKeepTheSurfaceReadItBack) {
  TOffscreenRenderer r(1, 1);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  auto texture = renderer.CreateTexture(4, 2, 1, kManagedTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(texture);
  TRef<T3DSurface> level = texture->GetLevel(0);
  const uint32_t kOld = 0xFF112233, kNew = 0x80445566;
  // fill locks the rectangle in the given mode and writes the colour into every locked pixel, even
  // under a read-only lock, whose writes must then be dropped.
  auto fill = [&](TLockMode mode, const TPixelRect& rect, uint32_t colour) {
    TSurfaceLock lock = level->Lock(rect, mode);
    ASSERT_TRUE(lock.IsValid());
    EXPECT_EQ(lock.ReadOnly, mode == TLockMode::ReadOnly);
    std::vector<uint32_t> row(static_cast<size_t>(lock.Rect.Width()), colour);
    for (int32_t y = 0; y < lock.Rect.Height(); ++y)
      ArgbRowToSurface(lock.Format, row.data(), lock.Rect.Width(), lock.Row(y));
    ASSERT_TRUE(level->Unlock(lock));
  };
  struct TCase {
    TLockMode Mode;
    int64_t Readbacks;  // by the lock itself
  };
  const TCase kCases[] = {
      {TLockMode::WriteOnly, 0}, {TLockMode::ReadWrite, 1}, {TLockMode::ReadOnly, 1}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    // The whole level is reset to kOld before the baseline count, so the reset's own readbacks are
    // not counted.
    fill(TLockMode::WriteOnly, {}, kOld);
    int64_t before = renderer.ReadbackCount();
    // The right half written: what the left half held stays.
    fill(c.Mode, {2, 0, 4, 2}, kNew);
    EXPECT_EQ(renderer.ReadbackCount() - before, c.Readbacks);
    TBitmap back(4, 2, TPixelFormat::Argb32);
    ASSERT_TRUE(level->CopyTo(back));
    EXPECT_EQ(renderer.ReadbackCount() - before, c.Readbacks + 1);  // the copy reads back
    bool written = c.Mode != TLockMode::ReadOnly;
    // (1, 1) lies in the left half, outside the locked rectangle, so it keeps kOld in every mode.
    // (2, 0) and (3, 1) lie inside it.
    EXPECT_EQ(back.Pixel(1, 1), kOld);
    EXPECT_EQ(back.Pixel(2, 0), written ? kNew : kOld);
    EXPECT_EQ(back.Pixel(3, 1), written ? kNew : kOld);
  }
}

TEST(GLRenderer, VolumeTexturesHoldEverySlice) {
  TOffscreenRenderer r(1, 1);
  ASSERT_TRUE(r.Ready());
  auto volume = r.Renderer().CreateVolumeTexture(2, 2, 3);
  ASSERT_TRUE(volume);
  TSurfaceLock lock = volume->LockLevel(0);
  ASSERT_TRUE(lock.IsValid());
  // The level is locked as one tall image of height x depth rows, 2 x 3 = 6; slice s, row r is
  // lock row s x 2 + r.
  EXPECT_EQ(lock.Rect.Height(), 6);  // rows through all three slices
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      // Blue holds y x 16 + x, so every texel differs: row 5, column 1 gives 81, 0x51.
      uint32_t colour = 0xFF000000u | static_cast<uint32_t>(y * 16 + x);
      // Each Argb32 pixel takes 4 bytes, so column x starts 4 x x bytes into the row.
      ArgbRowToSurface(TSurfaceFormat::Argb32, &colour, 1, lock.Row(y) + 4 * x);
    }
  ASSERT_TRUE(volume->UnlockLevel(0, lock));
  TSurfaceLock again = volume->LockLevel(0);
  ASSERT_TRUE(again.IsValid());
  uint32_t colour = 0;
  SurfaceRowToArgb(TSurfaceFormat::Argb32, again.Row(5) + 4, 1, &colour);
  EXPECT_EQ(colour, 0xFF000051u);  // slice 2, row 1, column 1
  volume->UnlockLevel(0, again);
}

// Counts how often the device loss is reported.
class TKilledCounter : public TDeviceKilledMessenger {
 public:
  void DeviceKilled() override { ++Calls; }
  int Calls = 0;
};

TEST(GLRenderer, ALostDeviceFailsEveryOperationAndTellsItsTarget) {
  TOffscreenRenderer r(4, 4);
  ASSERT_TRUE(r.Ready());
  T3DRenderer& renderer = r.Renderer();
  TKilledCounter counter;
  // The counter is declared after r and so destroyed before it; the messenger is cleared at the
  // end so the target holds no pointer to a counter that no longer exists.
  r.Target().SetMessenger(&counter);
  // The texture is made while the device still works, to show what loss does to existing
  // resources.
  auto texture = renderer.CreateTexture(4, 4, 1, kManagedTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(texture);
  test::TLogCapture log;
  renderer.SimulateDeviceLoss();
  EXPECT_EQ(renderer.State(), TRendererState::Lost);
  // The loss is reported to the target once.
  EXPECT_EQ(counter.Calls, 1);
  EXPECT_TRUE(log.Contains("T3DRenderer9: DEVICE LOST!"));
  EXPECT_FALSE(renderer.BeginFrame());
  EXPECT_FALSE(renderer.Clear({}, kClearColour, 0, 1));
  EXPECT_FALSE(renderer.CreateTexture(4, 4, 1, kManagedTexture, TSurfaceFormat::Argb32));
  TRef<T3DSurface> back;
  EXPECT_FALSE(renderer.GetBackBuffer(back));
  // Resources made before the loss fail too, and go without touching GL.
  EXPECT_FALSE(texture->GetLevel(0)->Lock({}, TLockMode::ReadOnly).IsValid());
  texture.Reset();
  r.Target().SetMessenger(nullptr);
}

}  // namespace
}  // namespace viv
