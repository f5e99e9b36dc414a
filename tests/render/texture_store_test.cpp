// The texture sets kept with a picture, what their tiles are filled with
// (premultiplied colours, sprite sheet cells with their own aprons, opaque
// pictures as they are, without reading a tile back), tiles filled ahead a
// few at a time, and sets that outlive their screen.
#include "render/textures/texture_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/device/screen.h"
#include "render/gl/gl_engine.h"
#include "render/textures/texture_uploads.h"
#include "render_test_support.h"

namespace viv {
namespace {

TEST(TextureStore, KeyText) {
  struct TCase {
    int Level, Columns, Rows;
    bool Antialiased, Animated;
    const char* Key;
  };
  const TCase kCases[] = {
      {1, 1, 1, true, false, "MultiTexID: 1:1:1:True:False"},
      {0, 4, 2, false, true, "MultiTexID: 0:4:2:False:True"},
      {12, 10, 3, true, true, "MultiTexID: 12:10:3:True:True"},
  };
  for (const TCase& c : kCases)
    EXPECT_EQ(MultiTextureKey(c.Level, c.Columns, c.Rows, c.Antialiased, c.Animated), c.Key);
}

TEST(TextureStore, SheetLayoutsFromAShowFileAreBounded) {
  struct TCase {
    const char* Name;
    int32_t Columns, Rows;
    int32_t ViewWidth, ViewHeight;
  };
  // A 40 x 30 sheet: 4 x 3 cells of 10 x 10 take (10 + 2) x 4 by (10 + 2) x 3;
  // a layout taken as one cell gives 42 x 32.
  const TCase kCases[] = {
      {"4 x 3", 4, 3, 48, 36},       {"no columns", 0, 3, 42, 32},
      {"negative", -2, 3, 42, 32},   {"cells under a pixel", 41, 1, 42, 32},
      {"too many", 1, 5000, 42, 32}, {"7 x 1: cells of 5, 5 pixels left over", 7, 1, 49, 32},
  };
  auto picture = MakeRef<TBitmap>(40, 30, TPixelFormat::Argb32);
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TSheetLayout sheet{c.Columns, c.Rows};
    TTileBitmap view(picture, &sheet);
    EXPECT_EQ(view.Width(), c.ViewWidth);
    EXPECT_EQ(view.Height(), c.ViewHeight);
  }
  TTileBitmap plain(picture, nullptr);
  EXPECT_EQ(plain.Width(), 40);
  EXPECT_FALSE(plain.Animated());
}

size_t Made(TTextureManager6& manager) {
  size_t made = 0;
  for (size_t i = 0; i < manager.PoolCount(); ++i) made += manager.Pool(i).MadeCount();
  return made;
}

size_t Free(TTextureManager6& manager) {
  size_t free = 0;
  for (size_t i = 0; i < manager.PoolCount(); ++i) free += manager.Pool(i).FreeCount();
  return free;
}

class TextureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fScreen = MakeRef<T3DScreen>(CreateGLEngine());
    fScreen->BindTarget(MakeRef<TOffscreenTarget>(32, 32));
    fManager = MakeRef<TTextureManager6>(*fScreen);
  }
  TRef<TWrapperBitmapStore> Picture(TRef<TBitmap> bitmap) {
    return MakeRef<TWrapperBitmapStore>("picture", std::move(bitmap), "generated");
  }
  TRef<T3DScreen> fScreen;
  TRef<TTextureManager6> fManager;
};

TEST_F(TextureStoreTest, OneSetPerKeyAndManagerUntilReleased) {
  auto picture = Picture(MakeRef<TBitmap>(100, 80, TPixelFormat::Argb32));
  TTextureManager6& manager = *fManager;
  TMultiTexture6* first = TextureSetFor(*picture, manager, 0, 1, 1, false, false);
  ASSERT_TRUE(first);
  // 100 x 80 with its apron is 102 x 82: one 256 x 128 tile.
  EXPECT_EQ(Made(manager), 1u);
  EXPECT_EQ(TextureSetFor(*picture, manager, 0, 1, 1, false, false), first);
  EXPECT_EQ(Made(manager), 1u);
  // Level 1 is 50 x 40: a set of its own, in one 64 x 64 tile.
  TMultiTexture6* half = TextureSetFor(*picture, manager, 1, 1, 1, false, false);
  ASSERT_TRUE(half);
  EXPECT_NE(half, first);
  EXPECT_EQ(half->Width(), 50);
  EXPECT_EQ(Made(manager), 2u);
  TTextureStore2* store = FindTextureStore(*picture, manager);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Count(), 2u);
  EXPECT_EQ(picture->Attachment("TTextureStore2:" + std::to_string(manager.Serial())).Get(), store);

  // A second drawer's manager gets a store of its own on the same picture.
  auto other = MakeRef<TTextureManager6>(*fScreen);
  EXPECT_NE(other->Serial(), manager.Serial());
  TMultiTexture6* theirs = TextureSetFor(*picture, *other, 0, 1, 1, false, false);
  ASSERT_TRUE(theirs);
  EXPECT_NE(theirs, first);
  EXPECT_NE(FindTextureStore(*picture, *other), store);

  // Released, the sets go and their tiles wait in the pools; the other
  // manager's store stays.
  EXPECT_EQ(Free(manager), 0u);
  ReleaseTextureStore(*picture, manager);
  EXPECT_EQ(FindTextureStore(*picture, manager), nullptr);
  EXPECT_EQ(Free(manager), 2u);
  EXPECT_EQ(Free(*other), 0u);
  EXPECT_EQ(FindTextureStore(*picture, *other)->Find(MultiTextureKey(0, 1, 1, false, false)),
            theirs);
  // The next picture takes the free tiles instead of making new ones.
  auto next = Picture(MakeRef<TBitmap>(100, 80, TPixelFormat::Argb32));
  ASSERT_TRUE(TextureSetFor(*next, manager, 0, 1, 1, false, false));
  EXPECT_EQ(Made(manager), 2u);
  EXPECT_EQ(Free(manager), 1u);
}

TEST_F(TextureStoreTest, PremultipliedTilesHoldColoursTimesAlpha) {
  auto bitmap = MakeRef<TBitmap>(2, 1, TPixelFormat::Argb32);
  bitmap->SetPixel(0, 0, 0x80FF8040);
  bitmap->SetPixel(1, 0, 0xFF204060);
  auto picture = Picture(bitmap);
  TMultiTexture6* set = TextureSetFor(*picture, *fManager, 0, 1, 1, false, false);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 1u);
  TTextureTile& tile = *set->Tiles()[0];
  ASSERT_TRUE(fScreen->BeginScene());
  // The tile's texels: the picture starts at (1, 1), after the apron.
  auto texels = [&] {
    T3DTexture* texture = tile.GetTexture(*fScreen->Renderer());
    EXPECT_TRUE(texture);
    TBitmap read(64, 64, TPixelFormat::Argb32);
    EXPECT_TRUE(texture && texture->GetLevel(0)->CopyTo(read));
    return std::vector<uint32_t>{read.Pixel(0, 1), read.Pixel(1, 1), read.Pixel(2, 1)};
  };
  EXPECT_EQ(texels(), (std::vector<uint32_t>{0x80FF8040, 0x80FF8040, 0xFF204060}));
  set->SetPremultiplied(true);
  // Alpha 0x80 = 128: 255 x 128 / 255 = 128, 0x80 x 128 / 255 = 64.25 -> 64,
  // 0x40 x 128 / 255 = 32.1 -> 32; opaque pixels keep their colour.
  EXPECT_EQ(texels(), (std::vector<uint32_t>{0x80804020, 0x80804020, 0xFF204060}));
  // Filled again from the picture after a lost device, still premultiplied.
  fScreen->Renderer()->SimulateDeviceLoss();
  ASSERT_TRUE(fScreen->BeginScene());
  EXPECT_EQ(texels(), (std::vector<uint32_t>{0x80804020, 0x80804020, 0xFF204060}));
  set->SetPremultiplied(false);
  EXPECT_EQ(texels()[1], 0x80FF8040u);
  fScreen->EndScene(false);
}

TEST_F(TextureStoreTest, ASheetCellMagnifiedShowsNothingOfItsNeighbours) {
  // 2 x 2 cells of 2 x 2: red, then cell (1, 0) with a green column (255)
  // and a darker green one (128); blue and white below.
  auto bitmap = MakeRef<TBitmap>(4, 4, TPixelFormat::Argb32);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      uint32_t colour = y < 2 ? (x < 2    ? 0xFFFF0000
                                 : x == 2 ? 0xFF00FF00
                                          : 0xFF008000)
                              : (x < 2 ? 0xFF0000FF : 0xFFFFFFFF);
      bitmap->SetPixel(x, y, colour);
    }
  auto picture = Picture(bitmap);
  TMultiTexture6* sheet = TextureSetFor(*picture, *fManager, 0, 2, 2, false, true);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->View().Width(), 8);
  auto plain = MakeRef<TMultiTexture6>(fManager, bitmap);
  auto draw = [&](TMultiTexture6& set) {
    EXPECT_TRUE(fScreen->BeginScene());
    fScreen->Clear(0xFF000000);
    // Cell (1, 0) onto all of the 32 x 32 target, bilinear: 16 pixels a texel.
    EXPECT_TRUE(
        set.Draw(*fScreen, {2, 0, 4, 2}, {{{0, 0, 0}, {32, 0, 0}, {32, 32, 0}, {0, 32, 0}}}));
    EXPECT_TRUE(fScreen->EndScene(false));
    return test::ScreenPixels(*fScreen);
  };
  std::vector<uint32_t> pixels = draw(*sheet);
  ASSERT_EQ(pixels.size(), 32u * 32u);
  int bled = 0, wrong = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * 32 + x];
      bled += (p & 0xFF00FF) != 0;  // red or blue: a neighbour's colour
      // Texel centres at pixel centres 8 and 24 (x + 0.5 = 16 x 0.5 and 16
      // x 1.5): left of the first all green, right of the second 128.
      wrong += (x < 8 && p != 0xFF00FF00) || (x >= 24 && p != 0xFF008000);
    }
  EXPECT_EQ(bled, 0) << "pixels with a neighbour cell's red or blue";
  EXPECT_EQ(wrong, 0) << "pixels beside the cell's outer texel centres not its colour";
  // The same rectangle of the plain picture does reach the neighbours.
  std::vector<uint32_t> bleeding = draw(*plain);
  EXPECT_NE(bleeding[31 * 32 + 16] & 0xFF00FF, 0u);
  // After a lost device the sheet's tiles come back the same.
  fScreen->Renderer()->SimulateDeviceLoss();
  EXPECT_EQ(draw(*sheet), pixels);
}

TEST_F(TextureStoreTest, TilesAreFilledWithoutReadingThemBack) {
  struct TCase {
    const char* Name;
    TPixelFormat Format;
    uint32_t Colour;  // the picture's, one colour
    uint32_t Texel;   // premultiplied in the tile
  };
  const TCase kCases[] = {
      // An opaque picture is read from its own 24 bits: no 32-bit copy, and
      // premultiplying by an alpha of 255 would change nothing.
      {"rgb24", TPixelFormat::Rgb24, 0xFF204060, 0xFF204060},
      // 0x80 x 0x80 / 255 = 64.25 -> 0x40.
      {"argb32", TPixelFormat::Argb32, 0x80808080, 0x80404040},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = MakeRef<TBitmap>(600, 200, c.Format);  // 510 + 90 pixels across: 2 tiles
    bitmap->Fill(c.Colour);
    auto picture = Picture(bitmap);
    TMultiTexture6* set = TextureSetFor(*picture, *fManager, 0, 1, 1, false, false);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->View().PictureFormat(), c.Format);
    EXPECT_EQ(set->View().Opaque(), c.Format != TPixelFormat::Argb32);
    set->SetPremultiplied(true);
    ASSERT_TRUE(fScreen->BeginScene());
    T3DRenderer& renderer = *fScreen->Renderer();
    int64_t before = renderer.ReadbackCount();
    ASSERT_TRUE(set->Upload(*fScreen));
    EXPECT_EQ(set->Tiles().size(), 2u);
    EXPECT_EQ(renderer.ReadbackCount(), before);
    for (const auto& tile : set->Tiles()) {
      TPixelSize size = tile->GetSize();
      TBitmap read(size.Width, size.Height, TPixelFormat::Argb32);
      ASSERT_TRUE(tile->GetTexture(renderer)->GetLevel(0)->CopyTo(read));
      EXPECT_EQ(read.Pixel(0, 0), c.Texel);  // the apron repeats the edge
      EXPECT_EQ(read.Pixel(5, 7), c.Texel);
    }
    // A picture that cannot be decoded again keeps its pixels.
    EXPECT_TRUE(set->View().Holds());
    // Straight colours are the same texels for an opaque picture: nothing to fill again.
    set->SetPremultiplied(false);
    EXPECT_EQ(set->Uploaded(), c.Format != TPixelFormat::Argb32);
    fScreen->EndScene(false);
  }
}

TEST_F(TextureStoreTest, UploadsAheadFillAtLeastOneTilePerRun) {
  auto bitmap = MakeRef<TBitmap>(1000, 700, TPixelFormat::Rgb24);
  bitmap->Fill(0xFF336699);
  auto picture = Picture(bitmap);
  TMultiTexture6* set = TextureSetFor(*picture, *fManager, 0, 1, 1, false, false);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 4u);
  TTextureUploads uploads;
  uploads.Add(picture, TRef<TMultiTexture6>(set));
  uploads.Add(picture, TRef<TMultiTexture6>(set));  // once is enough
  EXPECT_EQ(uploads.Pending(), 1u);
  ASSERT_TRUE(fScreen->BeginScene());
  // No time at all still fills one tile a run, in order.
  for (size_t filled = 1; filled <= 4; ++filled) {
    EXPECT_EQ(uploads.Run(*fScreen, TTextureUploads::TMilliseconds(0)), 1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(set->Tiles()[i]->IsFilled(), i < filled) << i;
  }
  EXPECT_EQ(uploads.Pending(), 0u);
  EXPECT_TRUE(set->Uploaded());
  EXPECT_EQ(uploads.Run(*fScreen, TTextureUploads::TMilliseconds(0)), 0);
  // A set already on the device is not queued; one whose picture goes leaves the queue.
  uploads.Add(picture, TRef<TMultiTexture6>(set));
  EXPECT_EQ(uploads.Pending(), 0u);
  fScreen->Renderer()->SimulateDeviceLoss();
  ASSERT_TRUE(fScreen->BeginScene());
  uploads.Add(picture, TRef<TMultiTexture6>(set));
  EXPECT_EQ(uploads.Pending(), 1u);
  uploads.Forget(*picture);
  EXPECT_EQ(uploads.Pending(), 0u);
  // Nor does the queue keep a set its picture let go of: its slide went.
  uploads.Add(picture, TRef<TMultiTexture6>(set));
  ReleaseTextureStore(*picture, *fManager);
  EXPECT_EQ(uploads.Run(*fScreen, TTextureUploads::TMilliseconds(0)), 0);
  EXPECT_EQ(uploads.Pending(), 0u);
  fScreen->EndScene(false);
}

TEST_F(TextureStoreTest, ASetOutlivingItsDrawerAndScreen) {
  auto picture = Picture(MakeRef<TBitmap>(20, 20, TPixelFormat::Argb32));
  TRef<TMultiTexture6> set(TextureSetFor(*picture, *fManager, 0, 1, 1, false, false));
  ASSERT_TRUE(set);
  ASSERT_TRUE(fScreen->BeginScene());
  ASSERT_TRUE(set->Tiles()[0]->GetTexture(*fScreen->Renderer()));
  fScreen->EndScene(false);
  // The drawer goes first (its manager lives on in the set), then the screen.
  TTextureManager6& manager = set->Manager();
  fManager.Reset();
  fScreen.Reset();
  EXPECT_EQ(manager.Screen(), nullptr);
  TTextureTile& tile = *set->Tiles()[0];
  EXPECT_TRUE(tile.Orphaned());
  // Another screen's renderer is refused, and so is drawing on that screen.
  auto other = MakeRef<T3DScreen>(CreateGLEngine());
  other->BindTarget(MakeRef<TOffscreenTarget>(8, 8));
  ASSERT_TRUE(other->BeginScene());
  EXPECT_EQ(tile.GetTexture(*other->Renderer()), nullptr);
  EXPECT_FALSE(set->Draw(*other, {0, 0, 20, 20}, {{{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}}}));
  other->EndScene(false);
  // A manager without its screen makes no new sets; releasing the old one
  // drops its tiles.
  EXPECT_EQ(TextureSetFor(*picture, manager, 1, 1, 1, false, false), nullptr);
  set.Reset();
  ReleaseTextureStore(*picture, manager);
}

}  // namespace
}  // namespace viv
