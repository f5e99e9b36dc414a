// Pictures covered by tiles of the nine sizes, and drawn through them.
#include "render/textures/texture_tiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/device/edge_quads.h"
#include "render/device/screen.h"
#include "render/gl/gl_engine.h"

namespace viv {
namespace {

TEST(TextureTiles, PoolChoice) {
  struct TCase {
    int32_t Width, Height;
    size_t Pool;
  };
  const TCase kCases[] = {
      {62, 62, 8},    // 64 x 64 covers it all with the least waste
      {514, 514, 0},  // 512 x 512 covers the most
      {1002, 702, 0},
      {300, 100, 1},  // 512 x 512 and 512 x 256 both cover 30000; the second wastes less
      {62, 300, 2},   // 512 x 512 and 256 x 512 both cover 18600
      {200, 60, 6},   // 256 x 64 covers 12000 and wastes 4384
      {40, 200, 7},   // 64 x 256
      {130, 130, 3},  // 256 x 256 (16900) beats 256 x 128 (16640)
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    EXPECT_EQ(ChooseTilePool(c.Width, c.Height), c.Pool);
  }
}

TEST(TextureTiles, TilesCoverEveryPixelOnceWithTheirInnerAreas) {
  struct TCase {
    int32_t Width, Height;
    size_t Tiles;
  };
  // 1000 x 700: rows of 510 (512 tiles) then 190 (256 x 256 used 192 high);
  // across, 510 then 490 (512 wide, used 492).
  const TCase kCases[] = {{1000, 700, 4}, {60, 60, 1}, {1, 1, 1}, {510, 510, 1}, {511, 510, 2}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    std::vector<TTilePlacement> tiles = CoverWithTiles(0, 0, c.Width, c.Height);
    EXPECT_EQ(tiles.size(), c.Tiles);
    std::vector<int> covered(static_cast<size_t>(c.Width) * c.Height, 0);
    for (const TTilePlacement& tile : tiles) {
      TPixelRect inner = tile.Inner();
      EXPECT_LE(tile.UsedWidth, kTileSizes[tile.Pool].Width);
      EXPECT_LE(tile.UsedHeight, kTileSizes[tile.Pool].Height);
      ASSERT_GE(inner.Left, 0);
      ASSERT_GE(inner.Top, 0);
      ASSERT_LE(inner.Right, c.Width);
      ASSERT_LE(inner.Bottom, c.Height);
      for (int32_t y = inner.Top; y < inner.Bottom; ++y)
        for (int32_t x = inner.Left; x < inner.Right; ++x)
          ++covered[static_cast<size_t>(y) * c.Width + x];
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size()));
  }
  std::vector<TTilePlacement> small = CoverWithTiles(0, 0, 60, 60);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].Pool, 8u);
  EXPECT_EQ(small[0].X, -1);
  EXPECT_EQ(small[0].UsedWidth, 62);
}

TRef<TBitmap> Pattern(int32_t width, int32_t height) {
  auto picture = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      picture->SetPixel(x, y,
                        0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                            static_cast<uint32_t>((y * 5) & 0xFF) << 8 |
                            static_cast<uint32_t>((x + y) & 0xFF));
  return picture;
}

TEST(TextureTiles, APictureDrawnThroughItsTilesShowsNoSeam) {
  constexpr int32_t kWidth = 1000, kHeight = 700;
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(MakeRef<TOffscreenTarget>(kWidth, kHeight));
  auto manager = MakeRef<TTextureManager6>(*screen);
  TRef<TBitmap> picture = Pattern(kWidth, kHeight);
  auto drawn = [&](TMultiTexture6& tiles, float shift = 0) {
    EXPECT_TRUE(screen->BeginScene());
    screen->Clear(0xFF000000);
    // One to one with bilinear filtering: every pixel samples a texel centre
    // (or, shifted by half a pixel, the corner of four texels), and the edges
    // of tiles sample their neighbours through the aprons.
    float w = kWidth - 2 * shift, h = kHeight - 2 * shift;
    EXPECT_TRUE(tiles.Draw(*screen, {shift, shift, shift + w, shift + h},
                           {{{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}}}));
    EXPECT_TRUE(screen->EndScene(false));
    TRef<T3DSurface> back;
    EXPECT_TRUE(screen->Renderer()->GetBackBuffer(back));
    auto read = MakeRef<TBitmap>(kWidth, kHeight, TPixelFormat::Argb32);
    EXPECT_TRUE(back->CopyTo(*read));
    return read;
  };
  auto tiles = MakeRef<TMultiTexture6>(manager, picture);
  EXPECT_EQ(tiles->Tiles().size(), 4u);
  TRef<TBitmap> first = drawn(*tiles);
  int wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    wrong += std::memcmp(first->Row(y), picture->Row(y), 4 * kWidth) != 0;
  EXPECT_EQ(wrong, 0) << "rows that differ from the picture";

  // Half a pixel off, each pixel is the mean of four picture pixels, also
  // where they lie in different tiles.
  TRef<TBitmap> between = drawn(*tiles, 0.5f);
  int far = 0;
  for (int32_t y = 0; y + 1 < kHeight; ++y)
    for (int32_t x = 0; x + 1 < kWidth; ++x) {
      uint32_t got = between->Pixel(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        auto channel = [&](int32_t px, int32_t py) {
          return static_cast<int>((picture->Pixel(px, py) >> shift) & 0xFF);
        };
        int mean = channel(x, y) + channel(x + 1, y) + channel(x, y + 1) + channel(x + 1, y + 1);
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) * 4 - mean) > 6) ++far;
      }
    }
  EXPECT_EQ(far, 0) << "channels more than 1.5 from the mean of their four pixels";

  // After a lost device every tile is filled again from the picture.
  screen->Renderer()->SimulateDeviceLoss();
  TRef<TBitmap> second = drawn(*tiles);
  EXPECT_EQ(std::memcmp(second->Data(), first->Data(), first->ByteSize()), 0);

  // Tiles go back to their pools and serve the next picture.
  size_t made = 0;
  for (size_t i = 0; i < manager->PoolCount(); ++i) made += manager->Pool(i).MadeCount();
  tiles.Reset();
  EXPECT_EQ(manager->Pool(0).FreeCount(), 2u);
  auto again = MakeRef<TMultiTexture6>(manager, Pattern(kWidth, kHeight));
  size_t madeAgain = 0;
  for (size_t i = 0; i < manager->PoolCount(); ++i) madeAgain += manager->Pool(i).MadeCount();
  EXPECT_EQ(madeAgain, made);
  again.Reset();
}

TEST(TextureTiles, ATrimLeavesAFewFreeTilesAndTheNextPictureMakesTheRest) {
  // 2550 x 1530 is 5 x 3 tiles of 512 x 512 (510 x 510 inside their aprons).
  constexpr int32_t kWidth = 2550, kHeight = 1530;
  constexpr size_t kTiles = 15;
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(MakeRef<TOffscreenTarget>(64, 64));
  auto manager = MakeRef<TTextureManager6>(*screen);
  auto tiles = MakeRef<TMultiTexture6>(manager, Pattern(kWidth, kHeight));
  ASSERT_EQ(tiles->Tiles().size(), kTiles);
  ASSERT_TRUE(screen->BeginScene());
  EXPECT_TRUE(tiles->Upload(*screen));
  tiles.Reset();
  EXPECT_EQ(manager->Pool(0).FreeCount(), kTiles);

  // The free tiles beyond the few kept go with their textures.
  manager->TrimFreeTiles();
  EXPECT_EQ(manager->Pool(0).FreeCount(), kKeptFreeTiles);
  EXPECT_EQ(manager->Pool(0).MadeCount(), kTiles);
  // The next picture takes the kept tiles and makes the others anew.
  auto again = MakeRef<TMultiTexture6>(manager, Pattern(kWidth, kHeight));
  EXPECT_EQ(manager->Pool(0).FreeCount(), 0u);
  EXPECT_EQ(manager->Pool(0).MadeCount(), kTiles + kTiles - kKeptFreeTiles);
  EXPECT_TRUE(again->Upload(*screen));
  EXPECT_TRUE(screen->EndScene(false));
}

TEST(TextureTiles, PartOfAPictureOntoAQuad) {
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(MakeRef<TOffscreenTarget>(8, 8));
  auto manager = MakeRef<TTextureManager6>(*screen);
  TRef<TBitmap> picture = Pattern(600, 20);
  auto tiles = MakeRef<TMultiTexture6>(manager, picture);
  ASSERT_TRUE(screen->BeginScene());
  screen->Clear(0xFF000000);
  // Picture columns 508 to 516 (across the first tile's edge), rows 4 to 12,
  // onto the whole 8 x 8 target; half opacity over black halves red.
  tiles->Opacity = 128;
  ASSERT_TRUE(
      tiles->Draw(*screen, {508, 4, 516, 12}, {{{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}}}));
  screen->EndScene(false);
  TRef<T3DSurface> back;
  ASSERT_TRUE(screen->Renderer()->GetBackBuffer(back));
  TBitmap read(8, 8, TPixelFormat::Argb32);
  ASSERT_TRUE(back->CopyTo(read));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      uint32_t source = picture->Pixel(508 + x, 4 + y);
      uint32_t got = read.Pixel(x, y);
      // Each channel c x 128/255; alpha 128 x 128/255 + 255 x 127/255 = 191.
      for (int shift = 0; shift < 24; shift += 8) {
        int expected = static_cast<int>(((source >> shift) & 0xFF) * 128 + 127) / 255;
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), expected, 1) << x << "," << y;
      }
    }
  tiles.Reset();
}

TEST(TextureTiles, OnlyThePicturesOwnEdgesFade) {
  auto screen = MakeRef<T3DScreen>(CreateGLEngine());
  screen->BindTarget(MakeRef<TOffscreenTarget>(40, 40));
  auto manager = MakeRef<TTextureManager6>(*screen);
  auto tiles = MakeRef<TMultiTexture6>(manager, Pattern(600, 20));
  // Picture columns 500 to 520 (the first tile ends at 510) onto x from
  // 10.25 to 30.75, rows 0 to 20 onto y from 10.4 to 29.9; the tiles meet at
  // x = 10.25 + 20.5 / 2 = 20.5, the centre of pixel 20, where fringes of
  // their own would leave a quarter of the black showing.
  auto drawn = [&](uint8_t flags) {
    EXPECT_TRUE(screen->BeginScene());
    screen->Clear(0xFF000000);
    EXPECT_TRUE(tiles->Draw(
        *screen, {500, 0, 520, 20},
        {{{10.25f, 10.4f, 0}, {30.75f, 10.4f, 0}, {30.75f, 29.9f, 0}, {10.25f, 29.9f, 0}}}, flags));
    EXPECT_TRUE(screen->EndScene(false));
    TRef<T3DSurface> back;
    EXPECT_TRUE(screen->Renderer()->GetBackBuffer(back));
    auto read = MakeRef<TBitmap>(40, 40, TPixelFormat::Argb32);
    EXPECT_TRUE(back->CopyTo(*read));
    return read;
  };
  TRef<TBitmap> hard = drawn(0), soft = drawn(kAllEdges);
  struct TProbe {
    int32_t X, Y;
    float Covered;  // 0.5 + how far the pixel centre lies inside the edge
  };
  const TProbe kProbes[] = {
      {10, 20, 0.75},                                             // centre 10.5, edge 10.25
      {30, 20, 0.75},                                             // centre 30.5, edge 30.75
      {20, 10, 0.6},  {19, 10, 0.6}, {21, 10, 0.6},               // edge 10.4, on both tiles
      {20, 29, 0.9},                                              // edge 29.9
      {19, 20, 1},    {20, 20, 1},   {21, 20, 1},   {20, 11, 1},  // where the tiles meet: no fade
  };
  for (const TProbe& probe : kProbes) {
    SCOPED_TRACE(std::to_string(probe.X) + "," + std::to_string(probe.Y));
    uint32_t h = hard->Pixel(probe.X, probe.Y), s = soft->Pixel(probe.X, probe.Y);
    // The same picture colour, sampled at the same place, times the cover.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((s >> shift) & 0xFF), ((h >> shift) & 0xFF) * probe.Covered, 3);
  }
  tiles.Reset();
}

}  // namespace
}  // namespace viv
