// Faded edges: the vertex-alpha fringe and the box antialiaser's ramp give
// every edge pixel the part of it the quad covers, flat or seen in depth.
#include "render/device/edge_quads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/device/screen.h"
#include "render/gl/gl_engine.h"
#include "render/textures/box_antialiaser.h"
#include "render_test_support.h"

namespace viv {
namespace {

// The square on screen: left 10.25, top 10.4, right 15.6, bottom 15.9.
constexpr float kLeft = 10.25f, kTop = 10.4f, kRight = 15.6f, kBottom = 15.9f;

// Pixel k spans [k, k + 1], its centre at k + 0.5. A fringe one pixel wide
// centred on the edge gives a pixel whose centre lies d inside the edge
// 0.5 + d of the colour, clamped to 0 and 1.
struct TProbe {
  int X, Y;
  float Covered;
};
const TProbe kProbes[] = {
    {12, 12, 1},     // well inside
    {10, 12, 0.75},  // 10.5 - 10.25 = 0.25 inside the left edge
    {9, 12, 0},      // 0.75 outside
    {11, 12, 1},     // 1.25 inside
    {15, 12, 0.6},   // 15.6 - 15.5 = 0.1 inside the right edge
    {16, 12, 0},
    {12, 10, 0.6},  // 10.5 - 10.4 = 0.1 inside the top edge
    {12, 9, 0},
    {12, 15, 0.9},  // 15.9 - 15.5 = 0.4 inside the bottom edge
    {12, 16, 0},
    // The corner square from (9.75, 9.9) to (10.75, 10.9) is two triangles
    // split on the diagonal from its outer to its inner corner; the centre
    // (10.5, 10.5) is 0.75 across and 0.6 down, on the side of the corner
    // (10.75, 9.9), where the colour is 0.6 (how far down).
    {10, 10, 0.6},
};

// A steep affine gradient (about 36 a pixel), so that the colours carried
// past the edges show, and cutting the quad anew keeps every colour: red
// falls from 225 to 30 to the right, green rises from 30 to 225 downwards.
constexpr uint32_t kColours[4] = {0xFFE11E80, 0xFF1E1E80, 0xFF1EE180, 0xFFE1E180};

enum class TDrawer { VertexAlpha, BoxRamp };

struct TView {
  const char* Name;
  TVec3 Camera;
  float Depth;
};
// At depth 40 with the camera 40 in front of the screen, everything shows
// half as large towards (20, 20): a 3D x of 20 + 2 (x - 20) shows at x.
const TView kViews[] = {{"flat", {}, 0}, {"in depth", {20, 20, -40}, 40}};

std::vector<uint32_t> DrawSquare(const TView& view, TDrawer drawer, uint8_t flags) {
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(MakeRef<TOffscreenTarget>(40, 40));
  screen->SetCamera(view.Camera);
  TBoxAntialiaser antialiaser(*screen);
  EXPECT_TRUE(screen->BeginScene());
  screen->Clear(0xFF000000);
  const float xy[4][2] = {{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}};
  float scale = view.Depth > 0 ? 2 : 1;
  TScreenVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i].X = 20 + scale * (xy[i][0] - 20);
    corners[i].Y = 20 + scale * (xy[i][1] - 20);
    corners[i].Z = view.Depth;
    corners[i].Colour = kColours[i];
  }
  bool drawn = drawer == TDrawer::VertexAlpha ? DrawEdgeAntialiasedQuad(*screen, corners, {}, flags)
                                              : antialiaser.DrawBox(*screen, corners, flags);
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(screen->EndScene(false));
  return test::ScreenPixels(*screen);
}

TEST(EdgeQuads, FlaggedEdgesCoverTheirPixelsPartlyAndOthersStayHard) {
  for (const TView& view : kViews) {
    for (TDrawer drawer : {TDrawer::VertexAlpha, TDrawer::BoxRamp}) {
      SCOPED_TRACE(std::string(view.Name) +
                   (drawer == TDrawer::VertexAlpha ? ", vertex alpha" : ", ramp texture"));
      std::vector<uint32_t> hard = DrawSquare(view, drawer, 0);
      std::vector<uint32_t> soft = DrawSquare(view, drawer, kAllEdges);
      ASSERT_EQ(hard.size(), 40u * 40u);
      ASSERT_EQ(soft.size(), hard.size());
      for (const TProbe& probe : kProbes) {
        SCOPED_TRACE(std::to_string(probe.X) + "," + std::to_string(probe.Y));
        uint32_t h = hard[static_cast<size_t>(probe.Y) * 40 + probe.X];
        uint32_t s = soft[static_cast<size_t>(probe.Y) * 40 + probe.X];
        for (int shift = 0; shift < 24; shift += 8) {
          int hardChannel = static_cast<int>((h >> shift) & 0xFF);
          int softChannel = static_cast<int>((s >> shift) & 0xFF);
          // Without flags a pixel whose centre is inside is all of the
          // gradient (no channel below 30), one outside all black.
          if (probe.Covered > 0)
            EXPECT_GE(hardChannel, 30);
          else
            EXPECT_EQ(hardChannel, 0);
          // Over black, the faded pixel is the same colour times its cover.
          EXPECT_NEAR(softChannel, hardChannel * probe.Covered, 3);
        }
      }
    }
  }
}

TEST(EdgeQuads, OnlyTheFlaggedEdgesFade) {
  // Left and bottom only: the top and right edge pixels stay whole.
  std::vector<uint32_t> hard = DrawSquare(kViews[0], TDrawer::VertexAlpha, 0);
  std::vector<uint32_t> soft = DrawSquare(kViews[0], TDrawer::VertexAlpha, kEdgeLeft | kEdgeBottom);
  auto at = [](const std::vector<uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 40 + x];
  };
  EXPECT_LE(test::ChannelDistance(at(soft, 15, 12), at(hard, 15, 12)), 1);
  EXPECT_LE(test::ChannelDistance(at(soft, 12, 10), at(hard, 12, 10)), 1);
  EXPECT_EQ(at(soft, 16, 12), 0xFF000000u);
  EXPECT_EQ(at(soft, 12, 9), 0xFF000000u);
  // 0.75 of the left edge pixel, 0.9 of the bottom one (red channel).
  EXPECT_NEAR((at(soft, 10, 12) >> 16 & 0xFF), (at(hard, 10, 12) >> 16 & 0xFF) * 0.75, 3);
  EXPECT_NEAR((at(soft, 12, 15) >> 16 & 0xFF), (at(hard, 12, 15) >> 16 & 0xFF) * 0.9, 3);
}

}  // namespace
}  // namespace viv
