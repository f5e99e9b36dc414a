// The screen over an off-screen target: the batcher's modes and flushes,
// premultiplied colours, and a lost device that comes back.
#include "render/device/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/gl/gl_engine.h"
#include "render/device/surface_formats.h"
#include "render_test_support.h"

namespace viv {
namespace {

using test::ChannelDistance;

// The cases expect the following. With no texture the mode is Untextured. One texture is Opaque
// unless it or the colour has alpha. With two textures alpha is ignored, but a premultiplied
// texture still selects Premultiplied. A premultiplied batch always gives Premultiplied.
TEST(Batcher, BlendModeChoice) {
  // This is a dummy non-null address; it only goes into TBatchTexture values passed to
  // ChooseBlendMode.
  TBaseTexture* some = reinterpret_cast<TBaseTexture*>(0x10);  // never drawn
  const TBatchTexture plain{some, false, false}, withAlpha{some, false, true},
      premultiplied{some, true, false};
  struct TCase {
    const char* Name;
    std::vector<TBatchTexture> Textures;
    bool BatchPremultiplied, ColourAlpha;
    TBlendMode Mode;
  };
  const TCase kCases[] = {
      {"no texture", {}, false, true, TBlendMode::Untextured},
      {"one plain", {plain}, false, false, TBlendMode::Opaque},
      {"one with alpha", {withAlpha}, false, false, TBlendMode::Alpha},
      {"colour with alpha", {plain}, false, true, TBlendMode::Alpha},
      {"two, colour with alpha", {plain, plain}, false, true, TBlendMode::Opaque},
      {"two, one with alpha", {plain, withAlpha}, false, false, TBlendMode::Opaque},
      {"premultiplied second", {plain, premultiplied}, false, false, TBlendMode::Premultiplied},
      {"premultiplied batch", {withAlpha}, true, false, TBlendMode::Premultiplied},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ChooseBlendMode(c.Textures, c.BatchPremultiplied, c.ColourAlpha), c.Mode);
  }
  // Channel x alpha / 255, rounded: 255 -> 128, 0x80 -> 64.25, 0x40 -> 32.1.
  EXPECT_EQ(PremultiplyColour(0x80FF8040), 0x80804020u);
  // Full alpha leaves the colour unchanged, and zero alpha clears every channel.
  EXPECT_EQ(PremultiplyColour(0xFF123456), 0xFF123456u);
  EXPECT_EQ(PremultiplyColour(0x00FFFFFF), 0x00000000u);
}

// A 2 x 2 picture, counting how often it is filled.
class TPatternTexture : public TCustomTexture {
 public:
  // Filtering is off so that a stretched texel fills whole pixels, letting the tests compare
  // against kTexels exactly.
  TPatternTexture() : TCustomTexture({2, 2}, TSurfaceFormat::Argb32) { Filtering = false; }
  int Fills = 0;
  // The texels are row-major: red and green on the top row, blue and white on the bottom row.
  static constexpr uint32_t kTexels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

 protected:
  // Fills counts every fill, so a test can see the contents written again after a device loss. A
  // failed lock returns false without unlocking; otherwise the result of Unlock is returned.
  bool FillContents(T3DTexture& texture) override {
    ++Fills;
    TRef<T3DSurface> level = texture.GetLevel(0);
    TSurfaceLock lock = level->Lock({}, TLockMode::ReadWrite);
    if (!lock.IsValid()) return false;
    // Row y starts at kTexels + 2y and is converted into whatever format the lock reports.
    for (int32_t y = 0; y < 2; ++y) ArgbRowToSurface(lock.Format, kTexels + 2 * y, 2, lock.Row(y));
    return level->Unlock(lock);
  }
};

// Only the position, colour and first texture coordinate are set; the other fields keep
// TScreenVertex's defaults.
TScreenVertex Corner(float x, float y, uint32_t colour, float u, float v) {
  TScreenVertex vertex;
  vertex.X = x, vertex.Y = y, vertex.Colour = colour;
  vertex.Tex[0] = {u, v};
  return vertex;
}

// The corners run clockwise from the top-left, with texture coordinates 0 to 1. An ASSERT failure
// here only returns from this helper, not from the calling test.
void Quad(T3DScreen& screen, float left, float top, float right, float bottom, uint32_t colour,
          std::span<const TBatchTexture> textures) {
  const TScreenVertex corners[4] = {
      Corner(left, top, colour, 0, 0), Corner(right, top, colour, 1, 0),
      Corner(right, bottom, colour, 1, 1), Corner(left, bottom, colour, 0, 1)};
  ASSERT_TRUE(screen.DrawQuad(corners, textures));
}

std::vector<uint32_t> Pixels(T3DScreen& screen) {
  TRef<T3DSurface> back;
  EXPECT_TRUE(screen.Renderer()->GetBackBuffer(back));
  TPixelSize size = back->GetSize();
  TBitmap bitmap(size.Width, size.Height, TPixelFormat::Argb32);
  EXPECT_TRUE(back->CopyTo(bitmap));
  std::vector<uint32_t> pixels(static_cast<size_t>(size.Width) * size.Height);
  std::memcpy(pixels.data(), bitmap.Data(), pixels.size() * 4);
  return pixels;
}

class ScreenTest : public ::testing::Test {
 protected:
  // Each test gets a 4 x 4 target with a scene already begun and ends the scene itself.
  void SetUp() override {
    fScreen = MakeRef<T3DScreen>(CreateGLEngine());
    fTarget = MakeRef<TOffscreenTarget>(4, 4);
    fScreen->BindTarget(fTarget);
    ASSERT_TRUE(fScreen->BeginScene());
  }
  TRef<T3DScreen> fScreen;
  TRef<TOffscreenTarget> fTarget;
};

TEST_F(ScreenTest, BatchesFlushWhenFullOrWhenTheTexturesChange) {
  T3DScreen& screen = *fScreen;
  TRef<TPatternTexture> pattern = MakeRef<TPatternTexture>();
  screen.Register(*pattern);
  T3DTexture* texture = pattern->GetTexture(*screen.Renderer());
  ASSERT_TRUE(texture);
  const TBatchTexture one[] = {{texture, false, false}};
  screen.Clear(0xFF000000);
  TVertexBuffer& batcher = screen.Batcher();
  // Counts are compared with this starting value, so batches drawn by Clear or earlier work do not
  // matter.
  int64_t before = batcher.DrawnBatches();
  // 512 quads are 1024 triangles: a full batch, still waiting.
  for (int i = 0; i < 512; ++i) Quad(screen, 0, 0, 2, 2, 0xFFFFFFFF, one);
  EXPECT_EQ(batcher.PendingTriangles(), 1024);
  EXPECT_EQ(batcher.DrawnBatches(), before);
  // 512 quads x 2 = 1024 pending triangles. The next quad does not fit, so the full batch is drawn
  // and this quad's 2 triangles start a new one.
  Quad(screen, 0, 0, 2, 2, 0xFFFFFFFF, one);  // the 1025th triangle draws the batch
  EXPECT_EQ(batcher.DrawnBatches(), before + 1);
  EXPECT_EQ(batcher.PendingTriangles(), 2);
  // An empty texture set differs from `one`, so the 2 pending triangles are drawn first.
  Quad(screen, 2, 2, 4, 4, 0xFF00FF00, {});  // another texture set
  EXPECT_EQ(batcher.DrawnBatches(), before + 2);
  ASSERT_TRUE(screen.EndScene(false));
  std::vector<uint32_t> pixels = Pixels(screen);
  // The 2 x 2 texture is stretched unfiltered over pixels 0 to 1: pixel (0, 0) is texel 0 and
  // pixel (1, 1) is texel 3.
  EXPECT_EQ(pixels[0], TPatternTexture::kTexels[0]);
  EXPECT_EQ(pixels[4 + 1], TPatternTexture::kTexels[3]);
  // Pixel (3, 3) is covered by the untextured green quad, while pixel (3, 0) was never drawn and
  // keeps the black clear.
  EXPECT_EQ(pixels[3 * 4 + 3], 0xFF00FF00u);
  EXPECT_EQ(pixels[3], 0xFF000000u);
  screen.Unregister(*pattern);
}

// The second TBatchTexture flag marks the texture as premultiplied, so the batcher scales the
// vertex colour by its alpha before blending.
TEST_F(ScreenTest, APremultipliedTextureGetsPremultipliedVertexColours) {
  T3DScreen& screen = *fScreen;
  TRef<TPatternTexture> pattern = MakeRef<TPatternTexture>();
  T3DTexture* texture = pattern->GetTexture(*screen.Renderer());
  const TBatchTexture premultiplied[] = {{texture, true, false}};
  screen.Clear(0xFF000000);
  // 0x80FF0000 becomes 0x80800000; texel (0, 0) is red. Over black:
  // red 128 + 0; alpha 128 + 255 x 127/255 = 255.
  Quad(screen, 0, 0, 4, 4, 0x80FF0000, premultiplied);
  ASSERT_TRUE(screen.EndScene(false));
  // A difference of 1 per channel is allowed for rounding in the blend.
  EXPECT_LE(ChannelDistance(Pixels(screen)[0], 0xFF800000), 1);
}

TEST_F(ScreenTest, ALostDeviceComesBackWithEveryResource) {
  T3DScreen& screen = *fScreen;
  TRef<TPatternTexture> pattern = MakeRef<TPatternTexture>();
  // The pixel shader inverts the sampled RGB and writes full alpha, so the quad drawn with it
  // shows cyan where the texel is red.
  TRef<TShader> inverse = MakeRef<TShader>(
      "#version 330 core\nin vec4 vColour;\nin vec2 vTex[7];\nuniform sampler2D s0;\n"
      "out vec4 fragColour;\n"
      "void main() { vec4 t = texture(s0, vTex[0]); fragColour = vec4(1.0 - t.rgb, 1.0); }\n",
      TShaderKind::Pixel);
  screen.Register(*pattern);
  screen.Register(*inverse);
  auto frame = [&] {
    // Only the first call finds the scene already begun by SetUp. After the device loss, the
    // BeginScene call below has begun it.
    EXPECT_TRUE(screen.Drawing() || screen.BeginScene());
    T3DRenderer& renderer = *screen.Renderer();
    T3DTexture* texture = pattern->GetTexture(renderer);
    EXPECT_TRUE(texture);
    const TBatchTexture one[] = {{texture, false, false}};
    screen.Clear(0xFF202020);
    Quad(screen, 0, 0, 2, 2, 0xFFFFFFFF, one);
    // This flush draws the first quad before the shader changes; otherwise it would still be
    // pending and be drawn inverted too.
    screen.Flush();
    renderer.UseShader(inverse->Backend(renderer));
    Quad(screen, 2, 2, 4, 4, 0xFFFFFFFF, one);
    screen.Flush();
    // The second flush above has drawn the inverted quad, so the shader can be dropped without
    // affecting it.
    renderer.UseShader(nullptr);
    EXPECT_TRUE(screen.EndScene(true));
    return Pixels(screen);
  };
  std::vector<uint32_t> first = frame();
  EXPECT_EQ(first[0], 0xFFFF0000u);
  // Index 2 x 4 + 2 is pixel (2, 2), where texel (0, 0), red, is inverted to 0xFF00FFFF.
  EXPECT_EQ(first[2 * 4 + 2], 0xFF00FFFFu);  // red inverted
  EXPECT_EQ(pattern->Fills, 1);

  screen.Renderer()->SimulateDeviceLoss();
  EXPECT_EQ(screen.Renderer()->State(), TRendererState::Lost);
  // Both resources were registered, so the new renderer rebuilds them. The pixels must match the
  // first frame exactly, and the texture is refilled through FillContents.
  ASSERT_TRUE(screen.BeginScene());  // a new renderer; the shader is compiled again
  EXPECT_TRUE(inverse->HasBackend());
  EXPECT_EQ(frame(), first);
  EXPECT_EQ(pattern->Fills, 2);  // filled again from its own source
  screen.Unregister(*pattern);
  screen.Unregister(*inverse);
}

// The target texture's size of 2 x 2 replaces the screen's 4 x 4 for both viewport and projection.
// A quad from (1, 0) to (2, 1) therefore covers only the top-right texel.
TEST_F(ScreenTest, RenderTargetsGetTheirOwnViewportAndProjection) {
  T3DScreen& screen = *fScreen;
  TRef<T3DTexture> target =
      screen.Renderer()->CreateTexture(2, 2, 1, kRenderTargetTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(screen.SetTarget(target.Get()));
  EXPECT_EQ(screen.TargetSize(), (TPixelSize{2, 2}));
  screen.Clear(0xFF000000);
  Quad(screen, 1, 0, 2, 1, 0xFF0000FF, {});  // the top right pixel of the 2 x 2 target
  ASSERT_TRUE(screen.SetTarget(nullptr));
  // Setting a null target brings back the screen's own 4 x 4 size.
  EXPECT_EQ(screen.TargetSize(), (TPixelSize{4, 4}));
  TBitmap picture(2, 2, TPixelFormat::Argb32);
  ASSERT_TRUE(target->GetLevel(0)->CopyTo(picture));
  EXPECT_EQ(picture.Pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(picture.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(picture.Pixel(1, 1), 0xFF000000u);
  screen.EndScene(false);
}

// Without a camera, Project and Unproject keep X and Y whatever the depth.
TEST(Screen, ProjectionFromTheCamera) {
  T3DScreen screen(CreateGLEngine());
  // Without a camera in front of the screen there is no perspective, as in
  // the projection of the targets.
  TPointF plain = screen.Project({100, 200, 500});
  EXPECT_FLOAT_EQ(plain.X, 100);
  EXPECT_FLOAT_EQ(plain.Y, 200);
  EXPECT_FLOAT_EQ(screen.Unproject({100, 200}, 500).X, 100);
  screen.SetCamera({960, 540, -2000});
  // A point at depth 0 stays where it is; one behind the screen moves towards the camera's axis.
  TPointF flat = screen.Project({100, 200, 0});
  EXPECT_FLOAT_EQ(flat.X, 100);
  EXPECT_FLOAT_EQ(flat.Y, 200);
  // With the camera at z = -2000, a point at depth 2000 is 4000 away, against 2000 for the screen
  // plane, so its offset from the axis halves: 960 + (1960 - 960) / 2 = 1460.
  TPointF far = screen.Project({1960, 540, 2000});  // twice the camera's distance away
  EXPECT_FLOAT_EQ(far.X, 1460);
  TVec3 back = screen.Unproject(far, 2000);
  EXPECT_NEAR(back.X, 1960, 1e-3);
  EXPECT_NEAR(back.Y, 540, 1e-3);
  // Without a target nothing can be drawn.
  EXPECT_FALSE(screen.BeginScene());
}

TEST(Screen, QuadsBehindTheScreenAreDrawnWhereProjectSaysAndShifted) {
  auto target = MakeRef<TOffscreenTarget>(40, 40);
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(target);
  // With the camera 40 in front of the screen, depth 40 is twice as far away, so offsets from (20,
  // 20) halve.
  screen->SetCamera({20, 20, -40});
  ASSERT_TRUE(screen->BeginScene());
  screen->Clear(0xFF000000);
  // The square from (20, 20) to (40, 40) at depth 40 shows half as large,
  // from the centre to (30, 30); shifted by (-10, 0) it starts at (10, 20).
  TScreenVertex corners[4];
  const float xy[4][2] = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
  for (int i = 0; i < 4; ++i) {
    corners[i].X = xy[i][0] + 0.5f, corners[i].Y = xy[i][1] + 0.5f, corners[i].Z = 40;
    corners[i].Colour = 0xFFFFFFFF;
  }
  // (40 - 20) / 2 + 20 = 30.
  TPointF far = screen->Project({40, 40, 40});
  EXPECT_FLOAT_EQ(far.X, 30);
  // A shift of (-10, 0) moves the projected square from (20, 20)-(30, 30) to (10, 20)-(20, 30).
  screen->SetScreenShift({-10, 0});
  ASSERT_TRUE(screen->DrawQuad(corners, {}));
  ASSERT_TRUE(screen->EndScene(false));
  std::vector<uint32_t> pixels = Pixels(*screen);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 40 + x]; };
  // The first two checks fall inside the shifted square; the other three are just outside its
  // right, left and bottom edges.
  EXPECT_EQ(at(10, 20), 0xFFFFFFFFu);
  EXPECT_EQ(at(19, 29), 0xFFFFFFFFu);
  EXPECT_EQ(at(20, 20), 0xFF000000u);
  EXPECT_EQ(at(9, 20), 0xFF000000u);
  EXPECT_EQ(at(10, 30), 0xFF000000u);
}

}  // namespace
}  // namespace viv
