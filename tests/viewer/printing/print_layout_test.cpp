// Where a printed picture goes on its page, and what Save writes.
#include "viewer/printing/print_layout.h"

#include <gtest/gtest.h>

#include "image/loaders/bmp_loader.h"
#include "image/loaders/png_loader.h"
#include "image/loaders/qvgf_loader.h"
#include "viewer/printing/slide_saving.h"

namespace viv {
namespace {

TEST(PrintLayout, PicturesFitThePageKeepingTheirProportions) {
  const struct {
    int32_t Width, Height;
    int64_t PageWidth, PageHeight;
    TPagePlacement Placed;
  } cases[] = {
      // The page's own proportions fill it.
      {400, 300, 2000, 1500, {0, 0, 2000, 1500}},
      // Relatively wider: the page width, centred vertically: 1500 x 2000 / 400 = 750 high.
      {400, 150, 2000, 1500, {0, 375, 2000, 750}},
      // Relatively taller: the page height, centred horizontally: 100 x 1500 / 300 = 500 wide.
      {100, 300, 2000, 1500, {750, 0, 500, 1500}},
      // Integer multiply-divide: 7 x 1000 / 3 = 2333, (3000 - 2333) / 2 = 333.
      {7, 3, 3000, 1000, {333, 0, 2333, 1000}},
      // Nothing to place.
      {0, 300, 2000, 1500, {}},
      {400, 300, 0, 1500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    EXPECT_EQ(FitOnPage(c.Width, c.Height, c.PageWidth, c.PageHeight), c.Placed);
  }
}

TEST(PrintLayout, LandscapeForPicturesWiderThanHigh) {
  EXPECT_EQ(OrientationFor(800, 600), TPageOrientation::Landscape);
  EXPECT_EQ(OrientationFor(600, 800), TPageOrientation::Portrait);
  EXPECT_EQ(OrientationFor(600, 600), TPageOrientation::Portrait);
}

TRef<TBitmap> Picture(int32_t width, int32_t height) {
  auto bitmap = MakeRef<TBitmap>(width, height, TPixelFormat::Rgb24);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->SetPixel(x, y, 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | 7u);
  return bitmap;
}

TEST(SlideSaving, AJpegIsSavedAsItsOwnBytesUnderItsOwnName) {
  const std::string bytes = "\xFF\xD8\xFF\xE0 not decoded, only copied";
  const struct {
    const char* Name;
    const char* FileName;
    const char* Extension;
  } cases[] = {
      {"images\\Photo.JPG", "Photo.JPG", "JPG"},
      {"Photo.jpeg", "Photo.jpeg", "jpeg"},
      {"a/b/Photo.jpe", "Photo.jpe", "jpe"},
      {"Photo.JFIF", "Photo.JFIF", "JFIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto content = MainPictureForSaving(c.Name, bytes);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->Bytes, bytes);
    EXPECT_EQ(content->FileName, c.FileName);
    EXPECT_EQ(content->Extension, c.Extension);
  }
}

TEST(SlideSaving, AQvgfPictureIsSavedAsBmp) {
  TRef<TBitmap> picture = Picture(5, 3);
  auto content = MainPictureForSaving("images\\Beach.qvgf", EncodeQvgf(*picture, "Beach.jpg"));
  ASSERT_TRUE(content);
  EXPECT_EQ(content->FileName, "Beach.bmp");
  EXPECT_EQ(content->Extension, "bmp");
  ASSERT_EQ(content->Bytes.substr(0, 2), "BM");
  TRef<TBitmap> saved = DecodeBmp(content->Bytes, "Beach.bmp");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Width(), 5);
  ASSERT_EQ(saved->Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(saved->Pixel(x, y), picture->Pixel(x, y));

  // Neither a JPEG nor QVGF: the screen picture is saved instead.
  EXPECT_FALSE(MainPictureForSaving("a.png", EncodePng(*picture)));
  EXPECT_FALSE(MainPictureForSaving("a.qvgf", "QVGF damaged"));
}

// A QVGF picture whose payload does not decode is not saved (the screen
// would show it grey, a file of that grey would pass for the picture): none,
// with a message for the user. A damaged header is QVGF as well; a picture of
// another kind falls back quietly.
TEST(SlideSaving, ADamagedQvgfPictureIsAnError) {
  std::string whole = EncodeQvgf(*Picture(64, 48), "Beach.jpg");
  // Cut inside the payload: the header stays whole, the picture does not inflate.
  std::string cut = whole.substr(0, whole.size() * 3 / 5);
  const struct {
    std::string Bytes;
    bool Error;
  } cases[] = {{cut, true}, {"QVGF damaged", true}, {EncodePng(*Picture(4, 2)), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes.substr(0, 12));
    std::string error;
    EXPECT_FALSE(MainPictureForSaving("images\\Beach.qvgf", c.Bytes, &error));
    EXPECT_EQ(error, c.Error ? "The picture Beach.qvgf is damaged and cannot be decoded." : "");
  }
}

TEST(SlideSaving, TheScreenPictureIsNamedForItsSlide) {
  TRef<TBitmap> picture = Picture(4, 2);
  auto bmp = ScreenPictureForSaving(*picture, 2);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->FileName, "Slide3.bmp");
  EXPECT_EQ(bmp->Bytes, EncodeBmp(*picture));
  auto png = ScreenPictureForSaving(*picture, 0, TScreenFormat::Png);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->FileName, "Slide1.png");
  EXPECT_EQ(png->Extension, "png");
  EXPECT_EQ(png->Bytes, EncodePng(*picture));
}

}  // namespace
}  // namespace viv
