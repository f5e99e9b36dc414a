// The loader registry and every loader: BMP variants, QVGF, JPEG, PNG, GIF,
// and the bad input each must decline or survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/inflate_stream.h"
#include "image/colour/colour_management.h"
#include "image/image_library.h"
#include "image/loaders/bmp_loader.h"
#include "image/loaders/gif_loader.h"
#include "image/loaders/jpeg_loader.h"
#include "image/loaders/png_loader.h"
#include "image/loaders/qvgf_loader.h"
#include "image/picture_registry.h"
#include "image_test_support.h"
#include "support/bmp_bytes.h"

namespace viv {
namespace {

using test::BuildBmp;
using test::Bytes;
using test::Open;
using test::PatternBitmap;
using test::Qvgf;

// Fixture for every test that opens pictures; derived fixtures such as BmpVariants get the same
// set-up.
class Loaders : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so each Open call below finds the loaders
  // installed.
  static void SetUpTestSuite() { InstallImageLibrary(); }
};

// Needs no fixture, since it checks only string handling. A leading blank, tab and "*" are
// dropped, and a missing dot is added. Case is kept, and a "|framesatlas" suffix stays part of the
// extension.
TEST(Registry, ExtensionsAreNormalised) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {{"*.bmp", ".bmp"},
               {"bmp", ".bmp"},
               {" \t*.JPG", ".JPG"},
               {".gif|framesatlas", ".gif|framesatlas"}};
  for (const TCase& c : cases) EXPECT_EQ(NormaliseExtension(c.In), c.Out) << c.In;
  // The dot in the directory name "dir.x" is not taken; only ".gif" and its suffix come back, and
  // a name without a dot yields the empty string.
  EXPECT_EQ(PictureExtension("dir.x\\a.gif|framesatlas"), ".gif|framesatlas");
  EXPECT_EQ(PictureExtension("noextension"), "");
}

// --- BMP

struct TBmpCase {
  const char* What;
  // Filled positionally in the cases below: width, height, bits per pixel, compression, palette
  // and pixel bytes, then optionally header size and colour masks, as the case names show.
  test::TBmpLayout Layout;
  TPixelFormat Format;
  std::vector<std::vector<uint32_t>> Rows;  // expected pixels, top row first
};

class BmpVariants : public Loaders, public ::testing::WithParamInterface<TBmpCase> {};

// Each case builds BMP bytes, opens them under a .bmp name and compares every pixel of level 0
// with the expected rows. The row sizes also fix the expected width and height.
TEST_P(BmpVariants, DecodeToTheirPixels) {
  const TBmpCase& c = GetParam();
  TImage image = Open(BuildBmp(c.Layout), "a.bmp");
  ASSERT_TRUE(image) << c.What;
  EXPECT_EQ(image.Source()->LoaderName(), "bmp");
  EXPECT_EQ(image.Source()->PixelFormat(), c.Format) << c.What;
  TRef<TBitmap> level = image.Source()->GetMipLevel(0);
  // Rows are listed top row first whatever the file's row order, so bottom-up and top-down files
  // are checked the same way.
  ASSERT_EQ(level->Height(), static_cast<int32_t>(c.Rows.size()));
  for (size_t y = 0; y < c.Rows.size(); ++y) {
    ASSERT_EQ(level->Width(), static_cast<int32_t>(c.Rows[y].size()));
    for (size_t x = 0; x < c.Rows[y].size(); ++x)
      EXPECT_EQ(level->Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y)), c.Rows[y][x])
          << c.What << " at " << x << "," << y;
  }
}

// Opaque colours as the loaders report them: alpha in the top byte, then red, green, blue.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                   kBlue = 0xFF0000FF;

// First case: rows are stored bottom-up and padded to 4 bytes, so 0x60 (bits 011) is the bottom
// row black, white, white and 0xA0 (bits 101) the top row white, black, white. In the 4-bit case
// the nibbles 2, 1, 0, 5 give blue, green, red, and index 5 of a three-entry palette gives black.
// In the first RLE8 case, run 4 of index 1 fills the bottom row red and 0 0 ends the line. Then 0
// 3 is an absolute run of 2, 1, 2 padded with one zero byte, 1 1 adds one red, and 0 1 ends the
// picture.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpVariants,
    ::testing::Values(
        TBmpCase{"1 bit, bottom-up",
                 {3, 2, 1, 0, {0x000000, 0xFFFFFF}, Bytes({0x60, 0, 0, 0, 0xA0, 0, 0, 0})},
                 TPixelFormat::Rgb24,
                 {{kWhite, kBlack, kWhite}, {kBlack, kWhite, kWhite}}},
        TBmpCase{"4 bits, index beyond the palette is black",
                 {4, 1, 4, 0, {0xFF0000, 0x00FF00, 0x0000FF}, Bytes({0x21, 0x05, 0, 0})},
                 TPixelFormat::Rgb24,
                 {{kBlue, kGreen, kRed, kBlack}}},
        TBmpCase{"8 bits, top-down",
                 {1, -2, 8, 0, {0x112233, 0x445566}, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
                 TPixelFormat::Rgb24,
                 {{0xFF445566}, {0xFF112233}}},
        TBmpCase{"16 bits 5-5-5",
                 {2, 1, 16, 0, {}, Bytes({0x00, 0x7C, 0x1F, 0x00})},
                 TPixelFormat::Rgb24,
                 {{kRed, kBlue}}},
        TBmpCase{"16 bits, 5-6-5 masks after the header",
                 {2, 1, 16, 3, {}, Bytes({0x00, 0xF8, 0xE0, 0x07}), 40, {0xF800, 0x07E0, 0x001F}},
                 TPixelFormat::Rgb24,
                 {{kRed, kGreen}}},
        TBmpCase{"24 bits with row padding",
                 {1, 2, 24, 0, {}, Bytes({1, 2, 3, 0, 4, 5, 6, 0})},
                 TPixelFormat::Rgb24,
                 {{0xFF060504}, {0xFF030201}}},
        TBmpCase{"32 bits with alpha",
                 {1, 1, 32, 0, {}, Bytes({0x10, 0x20, 0x30, 0x80})},
                 TPixelFormat::Argb32,
                 {{0x80302010}}},
        TBmpCase{"32 bits with an unused fourth byte",
                 {1, 1, 32, 0, {}, Bytes({0x10, 0x20, 0x30, 0x00})},
                 TPixelFormat::Rgb24,
                 {{0xFF302010}}},
        TBmpCase{"32 bits, V4 header with an alpha mask",
                 {1,
                  1,
                  32,
                  3,
                  {},
                  Bytes({0x10, 0x20, 0x30, 0x40}),
                  108,
                  {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
                 TPixelFormat::Argb32,
                 {{0x40302010}}},
        TBmpCase{"RLE8 runs, absolute run and line end",
                 {4,
                  2,
                  8,
                  1,
                  {0x000000, 0xFF0000, 0x00FF00},
                  Bytes({4, 1, 0, 0, 0, 3, 2, 1, 2, 0, 1, 1, 0, 1})},
                 TPixelFormat::Rgb24,
                 {{kGreen, kRed, kGreen, kRed}, {kRed, kRed, kRed, kRed}}},
        TBmpCase{"RLE4 run of two alternating colours",
                 {4, 1, 4, 2, {0x000000, 0xFF0000, 0x00FF00}, Bytes({4, 0x12, 0, 1})},
                 TPixelFormat::Rgb24,
                 {{kRed, kGreen, kRed, kGreen}}},
        TBmpCase{"RLE8 runs and deltas beyond the picture are cut",
                 {2, 2, 8, 1, {0x000000, 0xFF0000}, Bytes({5, 1, 0, 2, 200, 200, 3, 1, 0, 1})},
                 TPixelFormat::Rgb24,
                 {{kBlack, kBlack}, {kRed, kRed}}}));

// Each case must open as an empty image. The first claims about 12 GiB of padded 24-bit rows
// against a 100-byte body, and the second 100 rows of 300 bytes, 30000, against 10.
TEST_F(Loaders, BadBmpsAreDeclined) {
  struct TCase {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"65535 x 65535 header with a 100-byte body",
       BuildBmp({65535, 65535, 24, 0, {}, std::string(100, '\x7F')})},
      {"pixels missing", BuildBmp({100, 100, 24, 0, {}, std::string(10, '\x7F')})},
      {"2 bits", BuildBmp({4, 1, 2, 0, {0, 0, 0, 0}, std::string(4, '\0')})},
      {"RLE8 with 24 bits", BuildBmp({4, 1, 24, 1, {}, std::string(12, '\0')})},
      {"header size 200",
       [] {
         std::string s = BuildBmp({1, 1, 24, 0, {}, std::string(4, '\0')});
         // Offset 14 is the first field after the 14-byte file header, the info header's size, set
         // to a value the loader must refuse.
         test::PutLittleEndian32(s, 14, 200);
         return s;
       }()},
      {"not a BMP", "XM" + std::string(60, '\0')},
  };
  for (const TCase& c : cases) EXPECT_FALSE(Open(c.Bytes, "x.bmp")) << c.What;
}

// --- QVGF

TEST_F(Loaders, QvgfWithAnExtraFieldLoadsAndDecodesOnFirstUse) {
  TRef<TBitmap> picture = PatternBitmap(7, 5, TPixelFormat::Rgb24);
  // The third argument adds a field beyond File and the size fields; the ".qvgfx" name selects
  // QVGF by extension.
  TImage image = Open(EncodeQvgf(*picture, "orig.jpg", {{"Comment", "made here"}}), "a.qvgfx");
  ASSERT_TRUE(image);
  // The cast yields null, and the test stops, if another kind of store served the file.
  auto* store = dynamic_cast<TGfxBitmapStore*>(image.Source());
  ASSERT_NE(store, nullptr);
  // Reported as Argb32 although the source picture was Rgb24.
  EXPECT_EQ(store->PixelFormat(), TPixelFormat::Argb32);
  EXPECT_EQ(store->Image().Header().Fields.at("Comment"), "made here");
  EXPECT_EQ(store->Image().Header().File, "orig.jpg");
  // The comparison covers every point of the 7 x 5 picture against the source.
  TRef<TBitmap> level = store->GetMipLevel(0);
  ASSERT_EQ(level->Width(), 7);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(level->Pixel(x, y), picture->Pixel(x, y));
}

TEST_F(Loaders, QvgfHeadersMissingFieldsAreDeclinedAndBadPayloadsFilled) {
  std::string bmp = EncodeBmp(*PatternBitmap(4, 3, TPixelFormat::Rgb24));
  // The payload is a raw deflate of a BMP encoding of a 4 x 3 picture, and OriginalSize is that
  // BMP's byte count as text.
  std::string payload = DeflateRaw(bmp);
  std::string size = std::to_string(bmp.size());
  // Opens says whether Open must succeed. Filled says whether level 0 holds kQvgfFillColour at
  // both (0,0) and (3,2), the first and last points of a 4 x 3 picture.
  struct TCase {
    const char* What;
    std::string Bytes;
    bool Opens;
    bool Filled;
  } cases[] = {
      {"no OriginalSize", Qvgf({{"File", "a"}, {"Width", "4"}, {"Height", "3"}}, payload), false,
       false},
      {"Width not a number",
       Qvgf({{"File", "a"}, {"Width", "4x"}, {"Height", "3"}, {"OriginalSize", size}}, payload),
       false, false},
      {"65535 x 65535",
       Qvgf({{"File", "a"}, {"Width", "65535"}, {"Height", "65535"}, {"OriginalSize", size}},
            payload),
       false, false},
      {"more fields announced than stored",
       "QVGF" + Bytes({5, 0, 4, 0}) + "File" + Bytes({1, 0}) + "a", false, false},
      {"OriginalSize of 4 GiB",
       Qvgf({{"File", "a"}, {"Width", "4"}, {"Height", "3"}, {"OriginalSize", "4294967296"}},
            payload),
       true, false},
      {"payload is not deflate",
       Qvgf({{"File", "a"}, {"Width", "4"}, {"Height", "3"}, {"OriginalSize", size}},
            std::string(40, '\xFF')),
       true, true},
      {"inflates beyond OriginalSize",
       Qvgf({{"File", "a"}, {"Width", "4"}, {"Height", "3"}, {"OriginalSize", "20"}}, payload),
       true, true},
      {"payload of another size",
       Qvgf({{"File", "a"}, {"Width", "5"}, {"Height", "3"}, {"OriginalSize", size}}, payload),
       true, true},
  };
  // Header faults, including a field count larger than the fields stored, decline at Open. Payload
  // faults open and show up as fill colour on decoding, as the Filled column gives.
  for (const TCase& c : cases) {
    TImage image = Open(c.Bytes, "a.qvgfx");
    ASSERT_EQ(static_cast<bool>(image), c.Opens) << c.What;
    if (!image) continue;
    TRef<TBitmap> level = image.Source()->GetMipLevel(0);
    // Both corners must be fill colour to count as filled.
    EXPECT_EQ(level->Pixel(0, 0) == kQvgfFillColour && level->Pixel(3, 2) == kQvgfFillColour,
              c.Filled)
        << c.What;
  }
}

// The same QVGF bytes open through the QVGF loader under BMP, DIB, PNG and GIF-atlas names and an
// upper-case .QVGFX.
TEST_F(Loaders, QvgfComesFirstForItsExtensions) {
  std::string qvgf = EncodeQvgf(*PatternBitmap(2, 2, TPixelFormat::Rgb24), "x");
  for (const char* name : {"a.bmp", "a.dib", "a.png", "a.gif|framesatlas", "a.QVGFX"}) {
    TImage image = Open(qvgf, name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image.Source()->LoaderName(), "qvgf") << name;
  }
  // Under a .jpg name the same bytes do not open at all.
  EXPECT_FALSE(Open(qvgf, "a.jpg"));
}

// --- JPEG

TEST_F(Loaders, JpegLevelsZeroToThreeAreDecodedAtReducedScale) {
  // Odd sizes make every level round up: 1001 / 8 = 125.125 gives 126 and 601 / 8 = 75.125 gives
  // 76.
  std::string jpeg = test::MakeJpeg(*PatternBitmap(1001, 601, TPixelFormat::Rgb24));
  TImage image = Open(jpeg, "photo.JPG");
  ASSERT_TRUE(image);
  EXPECT_EQ(image.Source()->LoaderName(), "jpeg");
  EXPECT_EQ(image.Source()->PixelFormat(), TPixelFormat::Rgb24);
  // No ICC data was embedded, and no profile is reported.
  EXPECT_EQ(image.Source()->Profile(), nullptr);
  struct TCase {
    int Level;
    int32_t W, H;
  } cases[] = {{3, 126, 76}, {0, 1001, 601}, {1, 501, 301}, {2, 251, 151}, {4, 63, 38}};
  for (const TCase& c : cases) {
    TRef<TBitmap> level = image.Source()->GetMipLevel(c.Level);
    EXPECT_EQ(level->Width(), c.W) << c.Level;
    EXPECT_EQ(level->Height(), c.H) << c.Level;
    EXPECT_EQ(level->Format(), TPixelFormat::Rgb24);
  }
}

TEST_F(Loaders, JpegLevelsDecodedAtReducedScaleMatchHalvingsOfTheFullPicture) {
  // A smooth picture: the decoder's scaled inverse DCT and 2 x 2 averages of
  // the full decode differ by rounding only.
  auto picture = MakeRef<TBitmap>(640, 480, TPixelFormat::Rgb24);
  // Red rises with x, green with y and blue with x + y, each from 0 to 255 across the picture;
  // 1118 is 639 + 479, the largest x + y.
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      picture->SetPixel(x, y,
                        0xFF000000u | static_cast<uint32_t>(x * 255 / 639) << 16 |
                            static_cast<uint32_t>(y * 255 / 479) << 8 |
                            static_cast<uint32_t>((x + y) * 255 / 1118));
  TImage image = Open(test::MakeJpeg(*picture), "smooth.jpg");
  ASSERT_TRUE(image);
  TRef<TBitmap> halved = image.Source()->GetMipLevel(0);
  // Each pass halves the previous halving, so level n is compared with n successive 2 x 2
  // reductions of the full decode.
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    halved = ReduceHalf(*halved);
    TRef<TBitmap> scaled = image.Source()->GetMipLevel(level);
    ASSERT_EQ(scaled->Width(), halved->Width());
    ASSERT_EQ(scaled->Height(), halved->Height());
    int worst = 0;
    int64_t sum = 0, count = 0;
    for (int32_t y = 0; y < scaled->Height(); ++y)
      for (int32_t x = 0; x < scaled->Width(); ++x)
        for (int shift = 0; shift < 24; shift += 8) {
          int a = static_cast<int>((scaled->Pixel(x, y) >> shift) & 0xFF);
          int b = static_cast<int>((halved->Pixel(x, y) >> shift) & 0xFF);
          worst = std::max(worst, std::abs(a - b));
          sum += std::abs(a - b), ++count;
        }
    // At most 4 steps of 255 on any byte, and at most 1 on average.
    EXPECT_LE(worst, 4);
    EXPECT_LE(static_cast<double>(sum) / static_cast<double>(count), 1.0);
  }
}

TEST_F(Loaders, JpegColoursGreyscaleAndProgress) {
  auto solid = MakeRef<TBitmap>(40, 24, TPixelFormat::Rgb24);
  solid->Fill(0xFF3366CC);
  // In numbers, 0.299 x 51 + 0.587 x 102 + 0.114 x 204 = 98.4, which gives 0x62 in each channel.
  struct TCase {
    test::TJpegOptions Options;
    TPixelFormat Format;
    uint32_t Colour;
  } cases[] = {{{}, TPixelFormat::Rgb24, 0xFF3366CC},
               {test::TJpegOptions::ProgressiveScan(), TPixelFormat::Rgb24, 0xFF3366CC},
               // Grey is the luma of the colour, expanded to 24 bits.
               {test::TJpegOptions::Greyscale(), TPixelFormat::Gray8, 0xFF626262}};
  for (const TCase& c : cases) {
    TImage image = Open(test::MakeJpeg(*solid, c.Options), "a.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Source()->PixelFormat(), c.Format);
    std::vector<double> progress;
    // The callback is set before the first GetMipLevel call. The values it collects must be
    // non-empty, must not decrease, and must end at most 1.
    image.Source()->SetProgress([&](double f) { progress.push_back(f); });
    TRef<TBitmap> level = image.Source()->GetMipLevel(0);
    // Level 0 is Rgb24 even when the source reports Gray8.
    EXPECT_EQ(level->Format(), TPixelFormat::Rgb24);
    uint32_t got = level->Pixel(20, 12);
    // Each channel may differ from the expected colour by up to 3 after lossy coding.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(got >> shift & 0xFF, c.Colour >> shift & 0xFF, 3) << std::hex << got;
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 1.0);
  }
}

TEST_F(Loaders, JpegProfilesComeFromTheEmbeddedIcc) {
  auto picture = PatternBitmap(16, 16, TPixelFormat::Rgb24);
  TRef<TColorProfile> adobe = BuiltInProfile(kAdobeRgbName);
  TImage image =
      Open(test::MakeJpeg(*picture, test::TJpegOptions::WithIcc(adobe->Icc())), "images\\a.jpg");
  ASSERT_NE(image.Source()->Profile(), nullptr);
  // The Adobe RGB ICC yields a profile named after the picture and holding the same ICC bytes.
  EXPECT_EQ(image.Source()->Profile()->Name(), "images\\a.jpg");
  EXPECT_EQ(image.Source()->Profile()->Icc(), adobe->Icc());
  TRef<TColorProfile> srgb = BuiltInProfile(kSrgbName);
  TImage shared = Open(test::MakeJpeg(*picture, test::TJpegOptions::WithIcc(srgb->Icc())), "b.jpg");
  // For the sRGB ICC, the built-in sRGB object itself comes back, checked by pointer.
  EXPECT_EQ(shared.Source()->Profile(), srgb.Get());
}

TEST_F(Loaders, BadJpegsAreDeclinedOrDecodeWhatTheyHold) {
  std::string jpeg = test::MakeJpeg(*PatternBitmap(64, 48, TPixelFormat::Rgb24));
  // The first 40 bytes alone, and a start-of-frame segment of length 2 followed by zeros, are both
  // declined at Open.
  EXPECT_FALSE(Open(jpeg.substr(0, 40), "a.jpg"));
  EXPECT_FALSE(Open(Bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 2}) + std::string(50, '\0'), "a.jpg"));
  std::string zeroWidth = jpeg;
  size_t sof = zeroWidth.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // A start-of-frame segment holds the marker, length (2 bytes), precision (1), height (2) and
  // width (2), so sof + 7 and sof + 8 are the width, set here to 0.
  zeroWidth[sof + 7] = zeroWidth[sof + 8] = 0;
  EXPECT_FALSE(Open(zeroWidth, "a.jpg"));
  // A body cut short decodes with the decoder's grey fill for what is missing.
  TImage cut = Open(jpeg.substr(0, jpeg.size() / 2), "a.jpg");
  ASSERT_TRUE(cut);
  // The width comes from the header, so the cut picture still has its full 64 columns.
  EXPECT_EQ(cut.Source()->GetMipLevel(0)->Width(), 64);
  // A scan that names a Huffman table the file never defined passes the
  // header and fails in the decoder.
  std::string corrupt = jpeg;
  size_t sos = corrupt.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  corrupt[sos + 6] = 0x33;  // after the length, the count and the first component id
  TImage broken = Open(corrupt, "a.jpg");
  ASSERT_TRUE(broken);
  // Open has passed, so the failure surfaces from the decode as an EJPEG exception.
  EXPECT_THROW(broken.Source()->GetMipLevel(0), EJPEG);
}

// --- PNG

TEST_F(Loaders, PngRoundTripsWithAndWithoutAlphaAtEitherCompression) {
  // Four runs: two compressions by two formats, each checked pixel for pixel.
  for (TPngCompression compression : {TPngCompression::Small, TPngCompression::Fast})
    for (TPixelFormat format : {TPixelFormat::Rgb24, TPixelFormat::Argb32}) {
      SCOPED_TRACE(compression == TPngCompression::Fast ? "fast" : "small");
      TRef<TBitmap> picture = PatternBitmap(9, 7, format);
      // One partly transparent pixel, so the alpha channel holds something other than fully
      // opaque.
      if (format == TPixelFormat::Argb32) picture->SetPixel(3, 3, 0x40112233);
      TImage image = Open(EncodePng(*picture, compression), "a.png");
      ASSERT_TRUE(image);
      EXPECT_EQ(image.Source()->LoaderName(), "png");
      EXPECT_EQ(image.Source()->PixelFormat(), format);
      TRef<TBitmap> level = image.Source()->GetMipLevel(0);
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(level->Pixel(x, y), picture->Pixel(x, y));
    }
}

TEST_F(Loaders, RegistryPicksLoadersByExtensionAndContent) {
  std::string png = EncodePng(*PatternBitmap(3, 3, TPixelFormat::Rgb24));
  std::string jpeg = test::MakeJpeg(*PatternBitmap(8, 8, TPixelFormat::Rgb24));
  struct TCase {
    std::string Bytes;
    const char* Name;
    const char* Loader;  // nullptr: nothing opens it
  } cases[] = {
      {png, "looks.bmp", "png"}, {png, "a.PNG", "png"},   {jpeg, "noextension", "jpeg"},
      {jpeg, "a.xyz", nullptr},  {png, "a.jpg", nullptr}, {jpeg, "a.jpeg", "jpeg"},
      {jpeg, "a.jfif", "jpeg"},
  };
  // PNG content opens under a .bmp name and under upper-case .PNG. JPEG content opens with no
  // extension, .jpeg and .jfif. An unknown extension, and PNG bytes under .jpg, do not open.
  for (const TCase& c : cases) {
    TImage image = Open(c.Bytes, c.Name);
    // The open state must match whether a loader is named, so an unexpected failure and an
    // unexpected success both fail the test.
    ASSERT_EQ(static_cast<bool>(image), c.Loader != nullptr) << c.Name;
    if (image) {
      EXPECT_EQ(image.Source()->LoaderName(), c.Loader) << c.Name;
    }
  }
}

TEST_F(Loaders, PngChunksLongerThanTheFileAreDeclinedBeforeLibpngReadsThem) {
  std::string png = EncodePng(*PatternBitmap(4, 4, TPixelFormat::Rgb24));
  // The signature (8 bytes) and IHDR (25), the image data, IEND (12).
  std::string head = png.substr(0, 33);
  std::string data = png.substr(33, png.size() - 33 - 12);
  std::string end = png.substr(png.size() - 12);
  // 129 bytes of text where the length says 0x7ffffff0, and no CRC: 170 bytes
  // in all, for which libpng alone allocates the 2 GiB claimed.
  std::string text = test::PngChunk("tEXt", std::string(129, 'a'), 0x7ffffff0).substr(0, 8 + 129);
  // Logged is the reason expected after the fixed prefix; 0x7ffffff0 is 2147483632 in decimal.
  struct TCase {
    const char* What;
    std::string Bytes;
    const char* Logged;
  } cases[] = {
      {"tEXt before the image data", head + text,
       "chunk tEXt claims 2147483632 bytes where 129 remain"},
      // One byte, its CRC and IEND follow the header.
      {"zTXt after the image data", head + data + test::PngChunk("zTXt", "k", 100000) + end,
       "chunk zTXt claims 100000 bytes where 17 remain"},
  };
  // 33 bytes of head plus the 8-byte chunk header plus 129 bytes of text make 170.
  EXPECT_EQ(cases[0].Bytes.size(), 170u);
  for (const TCase& c : cases) {
    // A fresh capture per case, so each message must come from that case's own Open.
    test::TLogCapture log;
    EXPECT_FALSE(Open(c.Bytes, "a.png")) << c.What;
    EXPECT_TRUE(log.Contains(std::string("PNG \"a.png\" not read: ") + c.Logged)) << c.What;
  }
}

TEST_F(Loaders, TruncatedPngRaisesOnDecoding) {
  std::string png = EncodePng(*PatternBitmap(64, 64, TPixelFormat::Rgb24));
  // Half of a 64 x 64 file still holds its header, so Open succeeds and the fault appears only
  // when GetMipLevel decodes, as EPngError.
  TImage image = Open(png.substr(0, png.size() / 2), "a.png");
  ASSERT_TRUE(image);
  EXPECT_THROW(image.Source()->GetMipLevel(0), EPngError);
  // Twenty bytes end inside IHDR, which runs to byte 33, and Open declines them.
  EXPECT_FALSE(Open(png.substr(0, 20), "a.png"));
}

// --- GIF

TEST_F(Loaders, GifTimingFollowsTheShortestDelay) {
  // Each frame is a 1 x 1 picture of colour 1 at the origin, with the given delay in hundredths of
  // a second.
  auto frame = [](int delay) { return test::TGifFrame{0, 0, 1, 1, {1}, delay}; };
  std::string gif = test::MakeGif(1, 1, {frame(0), frame(10), frame(20)});
  TImage image = Open(gif, "a.gif");
  ASSERT_TRUE(image);
  auto* store = dynamic_cast<TGifBitmapStore*>(image.Source());
  ASSERT_NE(store, nullptr);
  const TGifReader& reader = store->Reader();
  ASSERT_EQ(reader.Frames().size(), 3u);
  // A delay of 0 counts as 50 ms; 10 and 20 hundredths give 100 and 200 ms.
  EXPECT_EQ(reader.Frames()[0].DelayMs, 50);
  EXPECT_EQ(reader.Frames()[1].DelayMs, 100);
  EXPECT_EQ(reader.Frames()[2].DelayMs, 200);
  // The rate follows the shortest delay: 1000 / 50 = 20. The length 50 + 100 + 200 = 350 ms spans
  // 350 / 50 = 7 frames at that rate.
  EXPECT_DOUBLE_EQ(reader.FramesPerSecond(), 20);
  EXPECT_EQ(reader.LengthMs(), 350);
  EXPECT_EQ(reader.FrameCount(), 7);
  // Loop counts of 0 and 65535 both give the endless frame count.
  for (int loops : {0, 65535}) {
    TImage endless = Open(test::MakeGif(1, 1, {frame(0)}, loops), "a.gif");
    EXPECT_EQ(dynamic_cast<TGifBitmapStore*>(endless.Source())->Reader().FrameCount(),
              kGifEndlessFrames);
  }
}

// 4 x 1 screen; colours 1 red, 2 green, 3 blue.
std::vector<test::TGifFrame> DisposalFrames() {
  // Entries are left, top, width, height, colour indices, delay and disposal, then the transparent
  // index where one is set.
  return {
      {0, 0, 4, 1, {1, 1, 1, 1}, 10, 0},
      {1, 0, 2, 1, {2, 2}, 10, 2},     // cleared to transparent after showing
      {3, 0, 1, 1, {3}, 10, 3},        // the picture before it comes back
      {0, 0, 2, 1, {2, 1}, 10, 0, 1},  // index 1 is transparent here
  };
}

TEST_F(Loaders, GifFramesComposeWithDisposalAndTransparency) {
  TImage image = Open(test::MakeGif(4, 1, DisposalFrames()), "a.gif");
  TGifReader& reader = dynamic_cast<TGifBitmapStore*>(image.Source())->Reader();
  // Transparent points read as 0: all colour channels and alpha are zero.
  constexpr uint32_t T = 0;
  // Frame 1 paints x 1..2 green and is cleared after showing, so frame 2 shows those points
  // transparent beside its blue at x 3. Frame 2 is restored after showing, so x 3 is red again
  // under frame 3. Frame 3's transparent index at x 1 leaves the cleared point as it was.
  const std::vector<std::vector<uint32_t>> expected = {
      {kRed, kRed, kRed, kRed},
      {kRed, kGreen, kGreen, kRed},
      {kRed, T, T, kBlue},
      {kGreen, T, T, kRed},
  };
  for (size_t k = 0; k < expected.size(); ++k) {
    TRef<TBitmap> frame = reader.ComposeFrame(k);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(frame->Pixel(x, 0), expected[k][x]) << k << "," << x;
  }
  // The sheet holds the same pictures side by side; the first frame alone is frame 0.
  TImage sheet = Open(test::MakeGif(4, 1, DisposalFrames()), "a.gif|framesatlas");
  ASSERT_TRUE(sheet);
  // Four 4 x 1 frames side by side make a sheet 16 wide; frame k starts at x = 4k.
  EXPECT_EQ(sheet.Width(), 16);
  TRef<TBitmap> atlas = sheet.Source()->GetMipLevel(0);
  for (size_t k = 0; k < expected.size(); ++k)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(atlas->Pixel(static_cast<int32_t>(k) * 4 + x, 0), expected[k][x]);
  // The "_first_frame" name gives frame 0 alone, red up to the last point.
  TImage first = Open(test::MakeGif(4, 1, DisposalFrames()), "a.gif_first_frame");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Source()->GetMipLevel(0)->Pixel(3, 0), kRed);
}

TEST_F(Loaders, GifFramesFromKeyFramesMatchTheSequence) {
  std::vector<test::TGifFrame> frames;
  for (int i = 0; i < 23; ++i)
    frames.push_back({i % 3, 0, 2, 1, {static_cast<uint8_t>(1 + i % 3), 2}, 5, i % 4});
  TImage image = Open(test::MakeGif(4, 1, frames), "a.gif");
  TGifReader& reader = dynamic_cast<TGifBitmapStore*>(image.Source())->Reader();
  std::vector<std::vector<uint32_t>> sequence;
  // ComposeAll gives the reference sequence in order. ComposeFrame must then rebuild single
  // frames, requested out of order, to the same pixels.
  reader.ComposeAll([&](size_t, const TBitmap& picture) {
    std::vector<uint32_t> row;
    for (int32_t x = 0; x < 4; ++x) row.push_back(picture.Pixel(x, 0));
    sequence.push_back(row);
  });
  ASSERT_EQ(sequence.size(), 23u);
  for (size_t k : {22u, 12u, 3u, 20u, 21u, 0u, 13u}) {
    TRef<TBitmap> frame = reader.ComposeFrame(k);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(frame->Pixel(x, 0), sequence[k][x]) << k;
  }
}

TEST_F(Loaders, GifFramesDecodeIntoOneCanvas) {
  // 100 x 100 at 32 bits is 40000 bytes: the canvas becomes the picture, and
  // a frame restored after showing (disposal 3) keeps only its own rectangle.
  std::vector<test::TGifFrame> frames = {{0, 0, 1, 1, {1}, 10, 3}, {1, 1, 1, 1, {2}, 10}};
  std::string gif = test::MakeGif(100, 100, frames);
  {
    // The 60000-byte budget allows one 40000-byte canvas but not two.
    test::TPictureBudgetScope budget(60000);
    for (const char* name : {"a.gif", "a.gif_first_frame"}) {
      TImage image = Open(gif, name);
      ASSERT_TRUE(image) << name;
      EXPECT_EQ(image.Source()->GetMipLevel(0)->Pixel(0, 0), kRed) << name;
      // Each name uses exactly one canvas's worth of the budget.
      EXPECT_EQ(budget.Used(), 40000) << name;
    }
    TImage image = Open(gif, "a.gif");
    TRef<TBitmap> second = dynamic_cast<TGifBitmapStore*>(image.Source())->Reader().ComposeFrame(1);
    // Frame 0 was restored to the empty canvas, so the origin is transparent under frame 1.
    EXPECT_EQ(second->Pixel(0, 0), 0u);
    EXPECT_EQ(second->Pixel(1, 1), kGreen);
    EXPECT_EQ(budget.Used(), 40000);
  }
  // The sheet of both frames (80000 bytes) is drawn from one canvas.
  test::TPictureBudgetScope budget(130000);
  TImage sheet = Open(gif, "a.gif|framesatlas");
  ASSERT_TRUE(sheet);
  TRef<TBitmap> atlas = sheet.Source()->GetMipLevel(0);
  EXPECT_EQ(atlas->Pixel(0, 0), kRed);
  // x 100 is the origin of frame 1 within the sheet.
  EXPECT_EQ(atlas->Pixel(100, 0), 0u);
  EXPECT_EQ(atlas->Pixel(101, 1), kGreen);
  EXPECT_EQ(budget.Used(), 80000);
}

TEST_F(Loaders, GifKeepsAKeyFrameEveryTenFrames) {
  std::vector<test::TGifFrame> frames;
  for (int i = 0; i < 23; ++i)
    frames.push_back({i % 3, 0, 2, 1, {static_cast<uint8_t>(1 + i % 3), 2}, 5, i % 4});
  TImage image = Open(test::MakeGif(4, 1, frames), "a.gif");
  TGifReader& reader = dynamic_cast<TGifBitmapStore*>(image.Source())->Reader();
  // The budget is set after Open, so Used counts only what ComposeFrame keeps.
  test::TPictureBudgetScope budget(1 << 20);
  // Key frames are taken every 10 frames and stay: those before frames 10
  // and 20, 4 x 1 pictures of 16 bytes each.
  struct TCase {
    size_t Frame;
    int64_t Kept;
  } cases[] = {{3, 0}, {22, 32}, {12, 32}, {5, 32}, {21, 32}, {0, 32}};
  for (const TCase& c : cases) {
    reader.ComposeFrame(c.Frame);
    EXPECT_EQ(budget.Used(), c.Kept) << c.Frame;
  }
}

TEST_F(Loaders, BadGifsAreDeclinedOrKeepTheirGoodFrames) {
  std::string gif = test::MakeGif(4, 1, DisposalFrames());
  // Twelve bytes hold the 6-byte signature and only part of the 7-byte screen descriptor.
  EXPECT_FALSE(Open(gif.substr(0, 12), "a.gif"));
  // A GIF89a signature followed by 0xFF bytes is declined.
  EXPECT_FALSE(Open("GIF89a" + std::string(20, '\xFF'), "a.gif"));
  // Cut inside the last of the four frames: the three before it are there.
  TImage cut = Open(gif.substr(0, gif.size() - 6), "a.gif");
  ASSERT_TRUE(cut);
  TGifReader& reader = dynamic_cast<TGifBitmapStore*>(cut.Source())->Reader();
  EXPECT_EQ(reader.Frames().size(), 3u);
  // Frame 1 of the cut file still composes green at x 1, as in the full file.
  EXPECT_EQ(reader.ComposeFrame(1)->Pixel(1, 0), kGreen);
  // A screen of 65535 x 65535 is declined.
  std::string huge = gif;
  // Bytes 6 to 9 hold the screen width and height, 16 bits each, little-endian.
  huge[6] = huge[7] = huge[8] = huge[9] = '\xFF';
  EXPECT_FALSE(Open(huge, "a.gif"));
}

}  // namespace
}  // namespace viv
