// The scene drawer on an off-screen target: frames and their lock, boxes,
// pictures with colour grading, the blur and sharpening passes, masks,
// transitions, video frames and a lost device, each read back and compared
// with values worked out from the drawing rules.
#include "render/drawer/t3d_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "../model/model_test_support.h"
#include "image/bitmap_store.h"
#include "image/image_library.h"
#include "model/objects/viv_slide.h"
#include "render/drawer/box_fill.h"
#include "render/drawer/device_picture.h"
#include "render/drawer/gauss_blur_schedule.h"
#include "render/drawer/root_item.h"
#include "render/gl/gl_engine.h"
#include "render/textures/texture_store.h"
#include "render_test_support.h"
#include "support/bmp_bytes.h"

namespace viv {
namespace {

using test::ChannelDistance;

// An item that draws through a function, with a blur of its own.
class TTestItem : public TDrawItem {
 public:
  explicit TTestItem(std::function<void(TDeviceDrawer&)> draw, float blur = 0)
      : fDraw(std::move(draw)), fBlur(blur) {}
  bool IsChanged() const override { return true; }
  float GetBlur() const override { return fBlur; }
  void Draw(TObjectDrawer& drawer) override { fDraw(dynamic_cast<TDeviceDrawer&>(drawer)); }
  void FrameDone(TObjectDrawer&) override { ++FramesDone; }
  int FramesDone = 0;

 private:
  std::function<void(TDeviceDrawer&)> fDraw;
  float fBlur;
};

TBoxFill Solid(uint32_t colour, float opacity = 100) { return {kFillSolid, colour, colour, opacity, 0}; }

// A box over pixels [left, right) x [top, bottom) of the logical view.
bool Box(TDeviceDrawer& drawer, float left, float top, float right, float bottom,
         const TBoxFill& fill) {
  return drawer.DrawBox({left, top, 0}, {right - left, bottom - top}, fill, {0, 1, 0}, {1, 0, 0});
}

class DrawerTest : public ::testing::Test {
 protected:
  void Open(int32_t width, int32_t height) {
    fTarget = MakeRef<TOffscreenTarget>(width, height);
    fDrawer = MakeRef<T3DDrawer>(CreateGLEngine());
    fDrawer->PresentFrames = false;
    fDrawer->BindTarget(fTarget);
  }
  // Draws one frame and reads it back.
  TRef<TBitmap> Frame(TDrawItem& item) {
    fLastResult = fDrawer->DrawItem(item);
    EXPECT_TRUE(fLastResult);
    return fDrawer->CaptureBitmap();
  }
  TRef<TBitmap> Frame(std::function<void(TDeviceDrawer&)> draw, float blur = 0) {
    auto item = MakeRef<TTestItem>(std::move(draw), blur);
    return Frame(*item);
  }

  TRef<TOffscreenTarget> fTarget;
  TRef<T3DDrawer> fDrawer;
  bool fLastResult = false;
};

// 0xAARRGGBB of a grey level, opaque.
uint32_t Grey(int level) {
  auto v = static_cast<uint32_t>(level);
  return 0xFF000000u | v << 16 | v << 8 | v;
}

TEST_F(DrawerTest, BoxesFillsAndGradientsAtKnownPixels) {
  Open(100, 100);
  TRef<TBitmap> frame = Frame([](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF000000, false);
    // Opacity 50 of alpha 200 is alpha 100: white over black gives 100.
    Box(drawer, 0, 0, 50, 20, Solid(0xC8FFFFFF, 50));
    // VGradient: the first colour at the top edge, the second at the bottom.
    Box(drawer, 0, 20, 50, 100, {kFillVertical, 0xFFFF0000, 0xFF0000FF, 100, 0});
    // HGradient: left to right.
    Box(drawer, 50, 20, 100, 100, {kFillHorizontal, 0xFF000000, 0xFF00FF00, 100, 0});
    // Opacity 0 draws nothing.
    Box(drawer, 50, 0, 100, 20, Solid(0xFFFFFFFF, 0));
  });
  ASSERT_TRUE(frame);
  EXPECT_LE(ChannelDistance(frame->Pixel(10, 10), Grey(100)), 1);
  EXPECT_EQ(frame->Pixel(70, 10), 0xFF000000u);
  // Row 20 + y has its centre (y + 0.5) / 80 of the way down: row 20 is
  // 255 x 79.5 / 80 = 253 red, row 99 is 255 x 0.5 / 80 = 2 red.
  EXPECT_LE(ChannelDistance(frame->Pixel(25, 20), 0xFFFD0002u), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(25, 99), 0xFF0200FDu), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(25, 59), 0xFF81007Eu), 1);  // 40.5 / 80 -> 126 blue
  // Column 50 + x: green 255 x (x + 0.5) / 50; column 74 is 126.
  EXPECT_LE(ChannelDistance(frame->Pixel(74, 60), 0xFF007E00u), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(99, 60), 0xFF00FC00u), 1);
  // The dirty rectangle covers every quad drawn, invisible ones aside.
  EXPECT_EQ(fDrawer->DirtyRect(), (TPixelRect{0, 0, 100, 100}));
}

TEST_F(DrawerTest, FramesHoldTheLockAndTellTheItemWhenDoneEvenAfterAnError) {
  Open(8, 8);
  auto failing =
      MakeRef<TTestItem>([](TDeviceDrawer&) { throw std::runtime_error("broken object"); });
  EXPECT_THROW(fDrawer->DrawItem(*failing), std::runtime_error);
  EXPECT_EQ(failing->FramesDone, 1);
  // The next frame draws: the lock and the scene were given back.
  int nested = 0;
  auto child = MakeRef<TTestItem>([&](TDeviceDrawer& drawer) {
    nested = drawer.IsReady() ? 1 : -1;
    Box(drawer, 0, 0, 8, 8, Solid(0xFF00FF00));
  });
  auto parent =
      MakeRef<TTestItem>([&](TDeviceDrawer& drawer) { EXPECT_TRUE(drawer.DrawItem(*child)); });
  TRef<TBitmap> frame = Frame(*parent);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(parent->FramesDone, 1);
  EXPECT_EQ(child->FramesDone, 0);  // only the outermost item hears of the frame
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Pixel(4, 4), 0xFF00FF00u);
  // A frame root swallows what its items raise and still ends the frame.
  auto root = MakeRef<TRootItem>();
  root->Items = {failing, child};
  EXPECT_TRUE(fDrawer->DrawItem(*root));
  EXPECT_EQ(child->FramesDone, 1);
}

// A picture of known pixels as the picture library hands it over.
TRef<TBitmapStore> PatternPicture(int32_t width, int32_t height) {
  auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 9) & 0xFF) << 16 |
                                 static_cast<uint32_t>((y * 13) & 0xFF) << 8 |
                                 static_cast<uint32_t>((x * y) & 0xFF));
  return MakeRef<TWrapperBitmapStore>("pattern", bitmap, "generated");
}

TEST_F(DrawerTest, PicturesOneToOneAndThroughTheIdentityGrading) {
  Open(96, 40);
  TRef<TBitmapStore> picture = PatternPicture(30, 40);
  auto identityGrid = MakeRef<TColorLookupTexture>(TColorLookupTexture::TKind::Grid,
                                                   std::vector<uint32_t>{}, TFilterChain{});
  auto identityCurve = MakeRef<TColorLookupTexture>(TColorLookupTexture::TKind::Curve,
                                                    std::vector<uint32_t>{}, TFilterChain{});
  fDrawer->Screen().Register(*identityGrid);
  fDrawer->Screen().Register(*identityCurve);
  TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF000000, false);
    TImageDrawParams params;
    params.Opacity = 100;
    drawer.DrawImage(*picture, {0, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 40});
    params.Grading = TColourGrading::Grid;
    params.Lower = identityGrid, params.Upper = identityGrid, params.ColourFraction = 0.5f;
    drawer.DrawImage(*picture, {32, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 40});
    params.Grading = TColourGrading::Curves;
    params.Lower = identityCurve, params.Upper = identityCurve;
    drawer.DrawImage(*picture, {64, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 40});
  });
  ASSERT_TRUE(frame);
  TRef<TBitmap> source = picture->GetMipLevel(0, TPixelFormat::Argb32);
  int plain = 0, grid = 0, curve = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      uint32_t want = source->Pixel(x, y);
      plain = std::max(plain, ChannelDistance(frame->Pixel(x, y), want));
      grid = std::max(grid, ChannelDistance(frame->Pixel(32 + x, y), want));
      curve = std::max(curve, ChannelDistance(frame->Pixel(64 + x, y), want));
    }
  EXPECT_EQ(plain, 0);
  // The grid's levels are 8n + n / 4, which strays from the identity by up to 2.
  EXPECT_LE(grid, 3);
  EXPECT_LE(curve, 1);
}

TEST_F(DrawerTest, PicturesThroughLookupsOfAFilterChain) {
  // Red under Invert is cyan, through a grid and through curves; half way
  // from the identity to Invert it is mid grey.
  Open(96, 32);
  auto bitmap = MakeRef<TBitmap>(30, 30, TPixelFormat::Argb32);
  bitmap->Fill(0xFFFF0000);
  // A picture of its own for each, so that each is first made into a texture
  // while its lookups are bound.
  TRef<TBitmapStore> red[3];
  for (auto& picture : red) picture = MakeRef<TWrapperBitmapStore>("red", bitmap, "generated");
  TFilterChain invert{CreateObjectFilter("Invert")};
  using TKind = TColorLookupTexture::TKind;
  TRef<TColorLookupTexture> grid = fDrawer->MakeLookupTexture(TKind::Grid, {}, invert);
  TRef<TColorLookupTexture> curve = fDrawer->MakeLookupTexture(TKind::Curve, {}, invert);
  TRef<TColorLookupTexture> identity = fDrawer->MakeLookupTexture(TKind::Curve, {}, {});
  TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF000000, false);
    TImageDrawParams params;
    params.Opacity = 100;
    params.Premultiplied = true;
    params.Grading = TColourGrading::Grid;
    params.Lower = grid, params.Upper = grid;
    drawer.DrawImage(*red[0], {0, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 30});
    params.Grading = TColourGrading::Curves;
    params.Lower = curve, params.Upper = curve;
    drawer.DrawImage(*red[1], {32, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 30});
    params.Lower = identity, params.ColourFraction = 0.5f;
    drawer.DrawImage(*red[2], {64, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 30});
  });
  ASSERT_TRUE(frame);
  EXPECT_LE(ChannelDistance(frame->Pixel(15, 15), 0xFF00FFFF), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(47, 15), 0xFF00FFFF), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(79, 15), 0xFF808080), 1);
}

TEST_F(DrawerTest, TheLodBiasReachesThePicturesTextures) {
  Open(32, 32);
  TRef<TBitmapStore> picture = PatternPicture(30, 30);
  Frame([&](TDeviceDrawer& drawer) {
    TImageDrawParams params;
    params.Opacity = 100;
    params.LodBias = -0.5f;
    drawer.DrawImage(*picture, {0, 0, 0}, params, {0, 1, 0}, {1, 0, 0}, {30, 30});
  });
  TMultiTexture6* set = TextureSetFor(*picture, fDrawer->Textures(), 0, 1, 1, false, false);
  ASSERT_TRUE(set);
  ASSERT_FALSE(set->Tiles().empty());
  for (const auto& tile : set->Tiles()) EXPECT_FLOAT_EQ(tile->LodBias, -0.5f);
}

// The horizontal profile of a blurred step, worked out from the rules: the
// item reduced to half size (a 2 x 2 mean), one seven-tap pass along each
// axis at strength 1 and step 1, then magnified back bilinearly.
std::vector<double> BlurredStep(int32_t width, int32_t edge) {
  int32_t half = width / 2;
  std::vector<double> reduced(static_cast<size_t>(half));
  for (int32_t i = 0; i < half; ++i) reduced[static_cast<size_t>(i)] = 2 * i + 1 < edge ? 255 : 0;
  std::array<double, 4> w = GaussWeights(1);  // w3, w2, w1, w0
  std::vector<double> blurred(static_cast<size_t>(half));
  for (int32_t i = 0; i < half; ++i) {
    double sum = 0;
    for (int k = -3; k <= 3; ++k) {
      int32_t at = std::clamp(i + k, 0, half - 1);
      sum += w[static_cast<size_t>(3 - std::abs(k))] * reduced[static_cast<size_t>(at)];
    }
    blurred[static_cast<size_t>(i)] = sum;
  }
  std::vector<double> profile(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    double u = (x + 0.5) / 2 - 0.5;
    auto i0 = static_cast<int32_t>(std::floor(u));
    double f = u - i0;
    double a = blurred[static_cast<size_t>(std::clamp(i0, 0, half - 1))];
    double b = blurred[static_cast<size_t>(std::clamp(i0 + 1, 0, half - 1))];
    profile[static_cast<size_t>(x)] = a + (b - a) * f;
  }
  return profile;
}

TEST_F(DrawerTest, ABlurredStepFollowsTheGaussianWeights) {
  Open(64, 32);
  // Blur 14000 is a radius of 14 pixels, 7 half-size texels: one pair of
  // passes at full strength, no full passes.
  TGaussSchedule schedule = GaussScheduleFor(7);
  ASSERT_EQ(schedule.FullPasses, 0);
  ASSERT_DOUBLE_EQ(schedule.FinalStrength, 1);
  auto step = [](TDeviceDrawer& drawer) { Box(drawer, 0, 0, 32, 32, Solid(0xFFFFFFFF)); };
  auto background = MakeRef<TTestItem>([](TDeviceDrawer& drawer) { drawer.Clear(0xFF000000, false); });
  auto blurred = MakeRef<TTestItem>(step, 14000);
  auto root = MakeRef<TRootItem>();
  root->Items = {background, blurred, nullptr};
  TRef<TBitmap> frame = Frame(*root);
  ASSERT_TRUE(frame);
  std::vector<double> profile = BlurredStep(64, 32);
  for (int32_t x = 16; x < 48; ++x) {
    SCOPED_TRACE("x = " + std::to_string(x));
    EXPECT_NEAR(static_cast<double>(frame->Pixel(x, 16) & 0xFF), profile[static_cast<size_t>(x)],
                2.5);
  }
  // Without blur the same item keeps its hard edge.
  TRef<TBitmap> sharp = Frame([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF000000, false);
    step(drawer);
  });
  EXPECT_EQ(sharp->Pixel(31, 16), 0xFFFFFFFFu);
  EXPECT_EQ(sharp->Pixel(32, 16), 0xFF000000u);
}

TEST_F(DrawerTest, SharpeningFollowsTheUnsharpMask) {
  Open(16, 8);
  ASSERT_TRUE(fDrawer->DrawItem(*MakeRef<TTestItem>([](TDeviceDrawer&) {})));
  ASSERT_EQ(fDrawer->QualityTier(), 2) << "llvmpipe offers shader model 3";
  // Grey 64 left of x = 8, 191 right of it, sharpened with amount 100 (blur -10000):
  // at x = 7 the 3 x 3 blur is (4 x 64 + 2 (3 x 64 + 191) + 2 x 64 + 2 x 191) / 16
  // = 95.75, so 64 - 31.75 = 32; at x = 8 it is 159.25, so 191 + 31.75 = 223.
  TRef<TBitmap> frame = Frame(
      [](TDeviceDrawer& drawer) {
        Box(drawer, 0, 0, 8, 8, Solid(Grey(64)));
        Box(drawer, 8, 0, 16, 8, Solid(Grey(191)));
      },
      -10000);
  ASSERT_TRUE(frame);
  EXPECT_LE(ChannelDistance(frame->Pixel(7, 4), Grey(32)), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(8, 4), Grey(223)), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(3, 4), Grey(64)), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(12, 4), Grey(191)), 1);
}

TEST_F(DrawerTest, MasksShowTheContentWhereTheStencilIs) {
  Open(32, 16);
  auto stencil = MakeRef<TTestItem>(
      [](TDeviceDrawer& drawer) { Box(drawer, 0, 0, 16, 16, Solid(0xFFFFFFFF)); });
  auto content = MakeRef<TTestItem>(
      [](TDeviceDrawer& drawer) { Box(drawer, 0, 0, 32, 16, Solid(0xFFFF0000)); });
  TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF0000FF, false);
    drawer.DrawMask(*stencil, content.Get(), 50, nullptr);
  });
  ASSERT_TRUE(frame);
  // Half of the red over blue inside the stencil; blue outside.
  EXPECT_LE(ChannelDistance(frame->Pixel(8, 8), 0xFF800080u), 1);
  EXPECT_EQ(frame->Pixel(24, 8), 0xFF0000FFu);
}

// A transition that mixes the new slide over the old by its progress.
class TDissolve : public TTransitionFilter {
 public:
  TDissolve(TKind kind, double progress) : fKind(kind), fProgress(progress) {}
  TKind Kind() const override { return fKind; }
  double Progress() const override { return fProgress; }
  void Prepare(const TPixelRect&, double) override { ++Prepared; }
  bool DrawSlide(TSlideEffecter& effecter, TRenderTargetTexture& slide, bool second) override {
    Order.push_back(second ? 'B' : 'A');
    auto alpha = static_cast<uint8_t>(std::lround((second ? fProgress : 1) * 255));
    return effecter.DrawWhole(slide, alpha);
  }
  int Prepared = 0;
  std::string Order;

 private:
  TKind fKind;
  double fProgress;
};

TEST_F(DrawerTest, TransitionsDrawTheirSlidesInTheirOrder) {
  Open(8, 8);
  auto a = MakeRef<TTestItem>([](TDeviceDrawer& drawer) { Box(drawer, 0, 0, 8, 8, Solid(0xFFFF0000)); });
  auto b = MakeRef<TTestItem>([](TDeviceDrawer& drawer) { Box(drawer, 0, 0, 8, 8, Solid(0xFF0000FF)); });
  struct TCase {
    TTransitionFilter::TKind Kind;
    double Progress;
    const char* Order;
    uint32_t Pixel;
  };
  using TKind = TTransitionFilter::TKind;
  const TCase kCases[] = {
      // A plainly, then B through the filter at a quarter.
      {TKind::Plain, 0.25, "B", 0xFFBF0040},
      {TKind::TwoSlides, 0.25, "BA", 0xFFFF0000},  // B first, then A, before the middle
      {TKind::TwoSlides, 0.75, "AB", 0xFF4000BF},
      {TKind::Overturn, 0.25, "A", 0xFFFF0000},
      {TKind::Overturn, 0.75, "B", 0xFF000000 | 0xBF},
      {TKind::Plain, 1.0, "", 0xFF0000FF},  // over: only B, plainly
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Order) + " at " + std::to_string(c.Progress));
    auto filter = MakeRef<TDissolve>(c.Kind, c.Progress);
    auto root = MakeRef<TRootItem>();
    root->Items = {a, b, nullptr};
    root->Filter = filter;
    TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
      drawer.Clear(0xFF000000, false);
      drawer.DrawItem(*root);
    });
    ASSERT_TRUE(frame);
    EXPECT_EQ(filter->Order, c.Order);
    EXPECT_LE(ChannelDistance(frame->Pixel(4, 4), c.Pixel), 1);
    EXPECT_EQ(fDrawer->Effecter().Targets().size(), 0u);  // given back after the frame
  }
}

TEST_F(DrawerTest, VideoFramesFromPlanesAndFromRgba) {
  Open(8, 4);
  TRef<T3DYUV> planar = fDrawer->CreateVideoFrame(4, 4, 0);
  TRef<T3DYUV> rgba = fDrawer->CreateVideoFrame(4, 4, 1);
  ASSERT_EQ(planar->PlaneCount(), 3);
  EXPECT_EQ(planar->Plane(1).GetSize(), (TPixelSize{2, 2}));
  ASSERT_EQ(rgba->PlaneCount(), 1);
  std::vector<uint8_t> luma(16, 200), u(4, 100), v(4, 50);
  planar->SetFrame({luma.data(), u.data(), v.data()}, {4, 2, 2});
  std::vector<uint32_t> pixels(16, 0xFF336699u);
  rgba->SetFrame({reinterpret_cast<const uint8_t*>(pixels.data()), nullptr, nullptr}, {16, 0, 0});
  TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF000000, false);
    TVideoDrawParams params;
    drawer.DrawVideoFrame(*planar, {0, 0, 0}, params, {0, 4, 0}, {4, 0, 0}, {1, 1});
    drawer.DrawVideoFrame(*rgba, {4, 0, 0}, params, {0, 4, 0}, {4, 0, 0}, {1, 1});
  });
  ASSERT_TRUE(frame);
  // Through the identity grid the lookup point (V, U, luma) is the colour.
  EXPECT_LE(ChannelDistance(frame->Pixel(1, 1), 0xFF3264C8u), 3);
  EXPECT_EQ(frame->Pixel(5, 1), 0xFF336699u);
  // Absurd sizes are refused.
  EXPECT_THROW(fDrawer->CreateVideoFrame(1 << 20, 4, 0), TCommonException);
}

TEST_F(DrawerTest, ALostDeviceRedrawsTheSameFrame) {
  Open(48, 32);
  TRef<TBitmapStore> picture = PatternPicture(40, 24);
  auto scene = MakeRef<TTestItem>([&](TDeviceDrawer& drawer) {
    drawer.Clear(0xFF102030, false);
    TImageDrawParams params;
    params.Opacity = 80;
    params.Antialiased = true;
    params.Premultiplied = true;
    drawer.DrawImage(*picture, {4, 4, 0}, params, {0, 1, 0}, {1, 0, 0}, {40, 24});
    Box(drawer, 10, 10, 30, 20, {kFillTopLeftToBottomRight, 0x80FF0000, 0xFF00FF00, 100, kAllEdges});
  });
  TRef<TBitmap> first = Frame(*scene);
  ASSERT_TRUE(first);
  fDrawer->Screen().Renderer()->SimulateDeviceLoss();
  // The frame after the loss may fail; the one after it draws again.
  fDrawer->DrawItem(*scene);
  TRef<TBitmap> again = Frame(*scene);
  ASSERT_TRUE(again);
  int worst = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x)
      worst = std::max(worst, ChannelDistance(first->Pixel(x, y), again->Pixel(x, y)));
  EXPECT_EQ(worst, 0);
}

// A 24-bit BMP of four quadrants: red, green above; blue, white below.
std::string QuadrantBmp(int32_t side) {
  test::TBmpLayout layout;
  layout.Width = side, layout.Height = -side, layout.Bits = 24;
  int32_t stride = (side * 3 + 3) / 4 * 4;
  layout.Pixels.assign(static_cast<size_t>(stride) * side, '\0');
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      bool right = x >= side / 2, bottom = y >= side / 2;
      uint32_t rgb = bottom ? (right ? 0xFFFFFF : 0x0000FF) : (right ? 0x00FF00 : 0xFF0000);
      size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      layout.Pixels[at] = static_cast<char>(rgb & 0xFF);
      layout.Pixels[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
      layout.Pixels[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
    }
  return test::BuildBmp(layout);
}

// Slides of a 1920 x 1080 show drawn at a tenth of their size.
class SlideDrawerTest : public DrawerTest {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    Open(192, 108);
  }
  TRef<TBitmap> DrawSlide(TVivSlide& slide) {
    return Frame([&](TDeviceDrawer& drawer) {
      drawer.SetLogicalView({0, 0, 1920, 1080}, {1920, 1080}, true, {0.1f, 0.1f, 0.1f});
      drawer.DrawItem(slide);
    });
  }
  test::TTestShow fShow;
};

TEST_F(SlideDrawerTest, PictureBackgroundsTileFromTheSlideCentre) {
  fShow.Write("tile.bmp", QuadrantBmp(64));
  // bsize 50 on a 16:9 slide and a square picture: squares of half the slide
  // height, 540 units, one centred: (690, 270) to (1230, 810), a tenth of
  // that on the target.
  TVivSlide& slide = fShow.Load(test::OneSlideProject("", 5000, "bstyle=2\nbfn={dir}/tile.bmp\nbsize=50\n"));
  ASSERT_EQ(slide.Background().Style, TSlideBackground::TStyle::Picture);
  TRef<TBitmap> frame = DrawSlide(slide);
  ASSERT_TRUE(frame);
  struct TProbe {
    int32_t X, Y;
    uint32_t Colour;
  };
  const TProbe kProbes[] = {
      {75, 33, 0xFFFF0000}, {117, 33, 0xFF00FF00}, {75, 75, 0xFF0000FF}, {117, 75, 0xFFFFFFFF},
      // The tile to the left ends with its right half, the one above with its bottom half.
      {66, 33, 0xFF00FF00}, {75, 24, 0xFF0000FF}, {20, 33, 0xFFFF0000}, {12, 33, 0xFF00FF00},
  };
  for (const TProbe& probe : kProbes) {
    SCOPED_TRACE(std::to_string(probe.X) + ", " + std::to_string(probe.Y));
    EXPECT_LE(ChannelDistance(frame->Pixel(probe.X, probe.Y), probe.Colour), 2);
  }
}

// A slide effect that shows the old slide's rendered foreground alone.
class TForegroundEffect : public TDissolve {
 public:
  TForegroundEffect() : TDissolve(TKind::SlideEffect, 0.5) {}
  bool DrawEffect(TSlideEffecter& effecter, TRenderTargetTexture& a,
                  TRenderTargetTexture&) override {
    return effecter.DrawWhole(a, 255);
  }
};

TEST_F(SlideDrawerTest, InASlideEffectOnlyTheObjectsAfterTheSplitterTakePart) {
  const std::string objects =
      "object Left:Box\nGUID=l\nSize=960,1080\nColor1=255,0,0\n" +
      test::Key(0, "Position=-50,0\n") + "end\n" + "object S:Splitter\nGUID=s\nend\n" +
      "object Right:Box\nGUID=r\nSize=960,1080\nColor1=0,0,255\n" +
      test::Key(0, "Position=50,0\n") + "end\n";
  TVivSlide& slide = fShow.Load(test::OneSlideProject(objects, 5000, "bstyle=1\nbcolor=16777215\n"));
  // Drawn plainly: white background, red left, blue right.
  TRef<TBitmap> plain = DrawSlide(slide);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Pixel(40, 50), 0xFFFF0000u);
  EXPECT_EQ(plain->Pixel(150, 50), 0xFF0000FFu);
  // In the effect the slide brings no background and nothing before its splitter.
  auto effect = MakeRef<TForegroundEffect>();
  TRef<TVivSlide> other(&slide);
  TRef<TBitmap> frame = Frame([&](TDeviceDrawer& drawer) {
    drawer.SetLogicalView({0, 0, 1920, 1080}, {1920, 1080}, true, {0.1f, 0.1f, 0.1f});
    drawer.DrawTransition(&slide, other.Get(), effect.Get());
  });
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Pixel(40, 50), 0xFF000000u);
  EXPECT_EQ(frame->Pixel(150, 50), 0xFF0000FFu);
  EXPECT_FALSE(slide.EffectFlag);
}

}  // namespace
}  // namespace viv
