// A window's renderer is made on the thread that owns the window and draws
// on another, as the player's engine thread will (run under a virtual X server).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../viewer/screen_pixel.h"
#include "render/device/draw_target.h"
#include "render/device/screen.h"
#include "render/gl/gl_engine.h"

namespace viv {
namespace {

TEST(WindowTarget, TheContextGoesToTheDrawingThread) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 64, 48, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    TRef<T3DEngine> engine = CreateGLEngine();
    auto target = MakeRef<TWindowTarget>(window);
    EXPECT_EQ(target->ClientRect(), (TPixelRect{0, 0, 64, 48}));
    EXPECT_GT(target->RefreshRate(), 0);
    TDisplayMode mode;
    EXPECT_TRUE(engine->GetDisplayMode(engine->CardForRect({0, 0, 64, 48}), mode));
    EXPECT_FALSE(mode.Bounds.IsEmpty());
    // Made here, where the window's events run.
    TRef<T3DRenderer> renderer = engine->CreateRenderer(*target, target->ClientRect());
    ASSERT_TRUE(renderer);

    uint32_t drawn = 0;
    bool presented = false;
    std::thread drawing([&] {
      if (!renderer->BeginFrame()) return;
      renderer->Clear({}, kClearColour, 0xFF2060A0, 1);
      renderer->Clear({{0, 0, 32, 48}}, kClearColour, 0xFFA06020, 1);
      TRef<T3DSurface> back;
      if (renderer->GetBackBuffer(back)) {
        TBitmap picture(64, 48, TPixelFormat::Argb32);
        if (back->CopyTo(picture)) drawn = picture.Pixel(40, 10);
      }
      presented = renderer->EndFrame() && renderer->Present({}, {});
    });
    drawing.join();
    EXPECT_EQ(drawn, 0xFF2060A0u);
    EXPECT_TRUE(presented);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

// One frame of a 64 x 48 target: scissored clears, quads whose edges fall
// on pixel centres, a render target drawn into and laid back upright, and
// culling, which keeps only the quad turning clockwise on the screen.
void DrawTestFrame(T3DScreen& screen) {
  auto quad = [&](float left, float top, float right, float bottom, uint32_t colour,
                  bool clockwise = true, TBaseTexture* texture = nullptr, float reach = 1) {
    TScreenVertex v[4];
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {0, reach, reach, 0}, vs[4] = {0, 0, reach, reach};
    for (int i = 0; i < 4; ++i) {
      int k = clockwise ? i : 3 - i;
      v[i].X = xs[k], v[i].Y = ys[k], v[i].Colour = colour;
      v[i].Tex[0] = {us[k], vs[k]};
    }
    const TBatchTexture textures[] = {{texture, false, false}};
    EXPECT_TRUE(screen.DrawQuad(v, std::span(textures, texture ? 1 : 0)));
  };
  EXPECT_TRUE(screen.Clear(0xFF2060A0));
  EXPECT_TRUE(screen.Clear(0xFFA06020, {{0, 0, 16, 12}}));
  quad(20, 4, 40, 20, 0xFF10C040);
  T3DRenderer& renderer = *screen.Renderer();
  TRef<T3DTexture> target =
      renderer.CreateTexture(64, 48, 1, kRenderTargetTexture, TSurfaceFormat::Argb32);
  ASSERT_TRUE(target);
  ASSERT_TRUE(screen.SetTarget(target.Get()));
  EXPECT_TRUE(screen.Clear(0xFF000000));
  quad(0, 0, 8, 8, 0xFFFFFFFF);
  ASSERT_TRUE(screen.SetTarget(nullptr));
  // The target's top left quarter, twice as large.
  target->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
  quad(44, 28, 60, 44, 0xFFFFFFFF, true, target.Get(), 0.25f);
  EXPECT_TRUE(screen.Flush());
  renderer.SetCulling(true);
  quad(4, 36, 14, 46, 0xFFFFFF00, true);
  quad(16, 36, 26, 46, 0xFFFF00FF, false);
  EXPECT_TRUE(screen.Flush());
  renderer.SetCulling(false);
}

// A frame that is only shown goes straight into the window: what the screen
// then shows is, pixel for pixel, the frame the back buffer holds when the
// same drawing goes there.
TEST(WindowTarget, AFrameDrawnIntoTheWindowIsTheBackBuffersFrame) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("render test", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 64, 48, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    auto screen = MakeRef<T3DScreen>(CreateGLEngine());
    screen->BindTarget(MakeRef<TWindowTarget>(window));
    ASSERT_TRUE(screen->BeginScene(false));
    DrawTestFrame(*screen);
    ASSERT_TRUE(screen->Flush());
    TRef<T3DSurface> back;
    ASSERT_TRUE(screen->Renderer()->GetBackBuffer(back) && back);
    TBitmap frame(64, 48, TPixelFormat::Argb32);
    ASSERT_TRUE(back->CopyTo(frame));
    ASSERT_TRUE(screen->EndScene(false));
    struct TProbe {
      int X, Y;
      uint32_t Colour;  // 0xRRGGBB
    };
    const TProbe kProbes[] = {{2, 2, 0xA06020},   {15, 11, 0xA06020}, {16, 11, 0x2060A0},
                              {20, 4, 0x10C040},  {39, 19, 0x10C040}, {40, 19, 0x2060A0},
                              {47, 31, 0xFFFFFF}, {57, 41, 0x000000}, {8, 40, 0xFFFF00},
                              {20, 40, 0x2060A0}, {50, 2, 0x2060A0}};
    for (const TProbe& p : kProbes)
      EXPECT_EQ(frame.Pixel(p.X, p.Y) & 0xFFFFFF, p.Colour) << p.X << ", " << p.Y;

    ASSERT_TRUE(screen->BeginScene(true));
    DrawTestFrame(*screen);
    // The window's frame leaves no back buffer to read.
    TRef<T3DSurface> none;
    EXPECT_FALSE(screen->Renderer()->GetBackBuffer(none));
    ASSERT_TRUE(screen->EndScene(true));
    std::vector<uint32_t> expected;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) expected.push_back(frame.Pixel(x, y) & 0xFFFFFF);
    std::vector<uint32_t> shown;
    for (int i = 0; i < 100 && shown != expected; ++i) {
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      shown = test::ScreenArea(window, 0, 0, 64, 48);
    }
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace viv
