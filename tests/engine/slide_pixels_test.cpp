// What a show says reaches the pixels: small packed shows drawn through the
// player's own composition (the snapshot path) and read back, with the
// expected colours worked out from the rules in each case: text colours,
// drop shadows, colour filters, colour management, blur, sprite sheets in
// packages, viewports showing the transition's slide and rotated objects in
// a letterboxed window.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "container/aux_libraries.h"
#include "container/package_writer.h"
#include "engine/composition/frame_renderer.h"
#include "engine_test_support.h"
#include "image/colour/colour_management.h"
#include "image/image_library.h"
#include "image/image_test_support.h"
#include "image/loaders/png_loader.h"
#include "model/object_model_init.h"
#include "model/objects/viv_slide.h"
#include "render/textures/texture_store.h"
#include "show/viv_source.h"
#include "support/bmp_bytes.h"
#include "support/scratch_folder.h"
#include "text/pictures/text_pictures.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

struct TRgbColour {
  int R, G, B;
};

TRgbColour ChannelsOf(uint32_t pixel) {
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

::testing::AssertionResult Near(uint32_t pixel, TRgbColour want, int tolerance) {
  TRgbColour got = ChannelsOf(pixel);
  if (std::abs(got.R - want.R) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
      std::abs(got.B - want.B) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << got.R << "," << got.G << "," << got.B
                                       << " wanted " << want.R << "," << want.G << "," << want.B;
}

// A w x h BMP of one colour.
std::string SolidBmp(int32_t width, int32_t height, TRgbColour colour) {
  test::TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Bits = 24;
  std::string pixel{static_cast<char>(colour.B), static_cast<char>(colour.G),
                    static_cast<char>(colour.R)};
  std::string row;
  for (int32_t x = 0; x < width; ++x) row += pixel;
  row.resize((row.size() + 3) / 4 * 4, '\0');
  for (int32_t y = 0; y < height; ++y) layout.Pixels += row;
  return test::BuildBmp(layout);
}

// A 320 x 180 show of one slide of 2000 ms over a background colour
// (0x00BBGGRR), holding the objects given; extra [Main] keys first.
std::string OneSlideShow(const std::string& objects, uint32_t background = 0,
                         const std::string& mainKeys = {}) {
  return "[Main]\nopt_scr_width=320\nopt_scr_height=180\n" + mainKeys +
         "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n"
         "[Slide1]\nbstyle=1\nbcolor=" +
         std::to_string(background) + "\nobject Container:Root\n" + objects + "end\n";
}

// An image of the whole slide with these keyframes.
std::string Picture(const std::string& name, const std::string& keyframes,
                    const std::string& keys = {}) {
  return "object P:Image\nGUID=p\nImageName=" + name + "\n" + keys + keyframes + "end\n";
}

std::string Key(int time, const std::string& body = {}) {
  return "object k" + std::to_string(time) + ":KeyPoint\nTime=" + std::to_string(time) + "\n" +
         body + "end\n";
}

class SlidePixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    InitObjectModel();
    InitTextLibrary();
    ResetColourState();
    // As start-up installs it: the colour engine is there.
    SetColourLibraryHook([](const TVivShowLocator*) { return true; });
  }
  void TearDown() override {
    SetColourLibraryHook(nullptr);
    ResetColourState();
  }
  // The frame at a show time in a window of the given size.
  TRef<TBitmap> Frame(const std::string& project, double time, std::vector<TPackSource> extra = {},
                      int32_t width = 320, int32_t height = 180) {
    if (!Open(project, std::move(extra), width, height)) return nullptr;
    return fRenderer->Render(time);
  }
  // The show packed and opened in a frame renderer of that size.
  // A 320 x 180 show of 1000 ms slides without transitions, each a 640 x
  // 360 grey JPEG of its own name.
  bool OpenPictureSlides(std::span<const char* const> names) {
    auto picture = MakeRef<TBitmap>(640, 360, TPixelFormat::Rgb24);
    picture->Fill(0xFF808080);
    std::string jpeg = test::MakeJpeg(*picture);
    std::string project =
        "[Main]\nopt_scr_width=320\nopt_scr_height=180\n[Times]\nopt_slidescount=" +
        std::to_string(names.size()) + "\n";
    for (size_t i = 1; i <= names.size(); ++i)
      project += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(i * 1000) + "\n";
    std::vector<TPackSource> files;
    for (size_t i = 0; i < names.size(); ++i) {
      project += "[Slide" + std::to_string(i + 1) + "]\nobject Container:Root\n" +
                 Picture(names[i], Key(0)) + "end\n";
      files.push_back({names[i], "", jpeg, TPackMethod::Stored});
    }
    return Open(project, files);
  }
  bool Open(const std::string& project, std::vector<TPackSource> extra = {}, int32_t width = 320,
            int32_t height = 180) {
    std::string path = fFolder / "show.vxshow";
    extra.push_back({"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated});
    WritePackage(path, extra, {});
    auto loaded = LoadShowFile(path, true);
    if (!loaded) return false;
    fSource = ShowSource(*loaded->Show);
    if (!fSource) return false;
    fRenderer = std::make_unique<TFrameRenderer>(fSource, width, height);
    return true;
  }
  test::TScratchFolder fFolder;
  TRef<TVivSource> fSource;
  std::unique_ptr<TFrameRenderer> fRenderer;
};

// --- colour filters

TEST_F(SlidePixelsTest, ColourFiltersGradeThePicture) {
  struct TCase {
    const char* Name;
    TRgbColour Colour;  // the picture's
    std::string Keyframes;
    double Time;
    TRgbColour Shown;
  };
  const TCase kCases[] = {
      // Invert: 255 - each channel.
      {"invert", {255, 0, 0}, Key(0, "object Invert:Filter\nend\n"), 500, {0, 255, 255}},
      // Levels Max 127: 255 x in / 127, so 40 and 80 nearly double and 200
      // (over 127) saturates.
      {"levels",
       {40, 80, 200},
       Key(0, "object Levels:Filter\nMax=127\nend\n"),
       500,
       {80, 161, 255}},
      // Half way from no filter at 0 to Invert at 1000: red and cyan mixed.
      {"half invert",
       {255, 0, 0},
       Key(0) + Key(1000, "object Invert:Filter\nend\n"),
       500,
       {128, 128, 128}},
      // A half-transparent picture is graded by its own colour, then blended:
      // over black, red inverted at 50 % opacity is half cyan.
      {"invert at half opacity",
       {255, 0, 0},
       Key(0, "Opacity=50\nobject Invert:Filter\nend\n"),
       500,
       {0, 128, 128}},
      // Colorization of 128 grey at full amount: the luminance grey of red,
      // 255 x 13933 / 65536 = 54.
      {"colorization",
       {255, 0, 0},
       Key(0, "object Colorization:Filter\nColor=128,128,128\nAmount=100\nend\n"),
       500,
       {54, 54, 54}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRef<TBitmap> frame = Frame(OneSlideShow(Picture("pic.bmp", c.Keyframes)), c.Time,
                                {{"pic.bmp", "", SolidBmp(32, 18, c.Colour), TPackMethod::Stored}});
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(frame->Pixel(160, 90), c.Shown, 3));
    EXPECT_TRUE(Near(frame->Pixel(20, 20), c.Shown, 3));
  }
}

// --- passes

// An opaque picture reaching past every edge of the window hides the slide's
// background, which is then not drawn at all: its frame takes one batch less
// than the same slide with the picture at 99 % (the same quads and textures),
// and shows the picture alone. A picture that fits exactly (its antialiased
// edges let the background through), one smaller than the window, or one with
// alpha leaves the background drawn.
TEST_F(SlidePixelsTest, AnOpaquePictureOverTheWholeFrameHidesTheBackgroundUndrawn) {
  const TRgbColour kGreen{0, 200, 0};
  const uint32_t kRedBackground = 0x0000FF;  // 0x00BBGGRR
  auto withAlpha = MakeRef<TBitmap>(32, 18, TPixelFormat::Argb32);
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 32; ++x) withAlpha->SetPixel(x, y, 0xFF00C800);
  struct TCase {
    const char* Name;
    std::string File;
    std::string Bytes;
    int Scale;  // percent
    bool Hidden;
  };
  const TCase kCases[] = {
      {"zoomed past the edges", "pic.bmp", SolidBmp(32, 18, kGreen), 110, true},
      // Every pixel centre is half a pixel inside the edges: out of their fade.
      {"exactly the window", "pic.bmp", SolidBmp(32, 18, kGreen), 100, true},
      {"smaller than the window", "pic.bmp", SolidBmp(32, 18, kGreen), 90, false},
      {"with alpha", "pic.png", EncodePng(*withAlpha), 110, false},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    int64_t batches[2] = {};
    for (int opacity : {100, 99}) {
      std::string scale = "ScaleX=" + std::to_string(c.Scale) +
                          "\nScaleY=" + std::to_string(c.Scale) +
                          "\nOpacity=" + std::to_string(opacity) + "\n";
      TRef<TBitmap> frame = Frame(OneSlideShow(Picture(c.File, Key(0, scale)), kRedBackground), 500,
                                  {{c.File, "", c.Bytes, TPackMethod::Stored}});
      ASSERT_TRUE(frame);
      // The frame drawn again: the textures exist, only drawing is counted.
      int64_t before = fRenderer->Drawer().Screen().Batcher().DrawnBatches();
      frame = fRenderer->Render(500);
      ASSERT_TRUE(frame);
      batches[opacity == 100 ? 0 : 1] =
          fRenderer->Drawer().Screen().Batcher().DrawnBatches() - before;
      if (opacity == 100) {
        EXPECT_TRUE(Near(frame->Pixel(160, 90), kGreen, 0));
        TRgbColour corner = c.Scale >= 100 ? kGreen : TRgbColour{255, 0, 0};
        EXPECT_TRUE(Near(frame->Pixel(0, 0), corner, 0));
        EXPECT_TRUE(Near(frame->Pixel(319, 179), corner, 0));
      }
    }
    EXPECT_EQ(batches[1] - batches[0], c.Hidden ? 1 : 0);
  }
}

// --- colour management

TEST_F(SlidePixelsTest, ColourKeysAreConvertedForTheDisplayProfile) {
  // FunkyRGB's blue primary is sRGB's red: a red box shows blue.
  TRef<TBitmap> frame =
      Frame(OneSlideShow("object B:Box\nGUID=b\nSize=320,180\nColor1=255,0,0\nend\n", 0,
                         "ColorManagement=FunkyRGB\n"),
            500);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(Near(frame->Pixel(160, 90), {0, 0, 255}, 6));
}

TEST_F(SlidePixelsTest, AJpegTaggedAdobeRgbIsConvertedAsLittleCmsConvertsIt) {
  // Shown on an sRGB display: the picture's AdobeRGB colours become sRGB.
  MakeBuiltInProfiles();
  const std::string adobe = BuiltInProfile(kAdobeRgbName)->Icc();
  const std::string srgb = BuiltInProfile("sRGB")->Icc();
  auto picture = MakeRef<TBitmap>(32, 18, TPixelFormat::Rgb24);
  picture->Fill(0xFFC83C28);  // 200, 60, 40
  std::string jpeg = test::MakeJpeg(*picture, test::TJpegOptions::WithIcc(adobe));
  TRef<TBitmap> frame =
      Frame(OneSlideShow(Picture("photo.jpg", Key(0)), 0, "ColorManagement=sRGB\n"), 500,
            {{"photo.jpg", "", jpeg, TPackMethod::Stored}});
  ASSERT_TRUE(frame);

  // The colour as decoded, then through Little CMS the way colour
  // management asks for it: perceptual, no adaptation.
  TRef<TSharedPicture> decoded = fSource->Accessor().OpenPicture("photo.jpg");
  auto* store = dynamic_cast<TBitmapStore*>(decoded->Store());
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->Profile());
  uint32_t stored = store->GetMipLevel(0)->Pixel(16, 9);
  uint8_t in[3] = {static_cast<uint8_t>(stored >> 16), static_cast<uint8_t>(stored >> 8),
                   static_cast<uint8_t>(stored)};
  uint8_t out[3] = {};
  cmsSetAdaptationState(0);
  cmsHPROFILE from =
      cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
  cmsHPROFILE to = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  ASSERT_TRUE(from && to);
  cmsHTRANSFORM transform =
      cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  ASSERT_TRUE(transform);
  cmsDoTransform(transform, in, out, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(from);
  cmsCloseProfile(to);
  // Converted at all: AdobeRGB's wider red is a stronger sRGB red.
  EXPECT_GT(out[0], in[0]);
  // The table is a 32-step grid read with trilinear interpolation.
  EXPECT_TRUE(Near(frame->Pixel(160, 90), {out[0], out[1], out[2]}, 4));
}

// --- pictures prepared ahead

TEST_F(SlidePixelsTest, APictureIsDecodedByTheLoaderAndHeldOnlyUntilUploaded) {
  // A 1280 x 720 gradient over a 320 x 180 slide: red 255 x x / 1279
  // across, green 255 x y / 719 down, blue 128.
  auto gradient = MakeRef<TBitmap>(1280, 720, TPixelFormat::Rgb24);
  for (int32_t y = 0; y < 720; ++y)
    for (int32_t x = 0; x < 1280; ++x)
      gradient->SetPixel(x, y,
                         0xFF000080u | static_cast<uint32_t>(x * 255 / 1279) << 16 |
                             static_cast<uint32_t>(y * 255 / 719) << 8);
  ASSERT_TRUE(Open(OneSlideShow(Picture("photo.jpg", Key(0))),
                   {{"photo.jpg", "", test::MakeJpeg(*gradient), TPackMethod::Stored}}));
  TRef<TSharedPicture> shared = fSource->Accessor().OpenPicture("photo.jpg");
  auto* store = dynamic_cast<TBitmapStore*>(shared->Store());
  ASSERT_TRUE(store);

  // The loader's passes decode one level, the one the slide is drawn at,
  // before any drawing.
  TVivSlideLoader& loader = fRenderer->Loader();
  loader.Timing().SetCurrentTime(500);
  while (loader.Pass()) {
  }
  EXPECT_EQ(store->LevelsMade(), 1);
  int level = 0;
  while (level < 4 && !store->HoldsLevel(level)) ++level;
  ASSERT_LT(level, 4);

  // Drawing decodes nothing more; once on the device the level is let go.
  TRef<TBitmap> frame = fRenderer->Render(500);
  ASSERT_TRUE(frame);
  EXPECT_EQ(store->LevelsMade(), 1);
  EXPECT_FALSE(store->HoldsLevel(level));
  // The tiles were filled without reading anything back: the one readback
  // of the new device is the frame's capture.
  T3DRenderer* device = fRenderer->Drawer().Screen().Renderer();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->ReadbackCount(), 1);
  // Frame pixel (160, 90) averages picture pixels 640 to 643 by 360 to 363.
  EXPECT_TRUE(Near(frame->Pixel(160, 90), {128, 128, 128}, 4));
  EXPECT_TRUE(Near(frame->Pixel(20, 170), {16, 242, 128}, 4));  // (81.5, 681.5)

  // A lost device takes the textures: the level is decoded again from the
  // file's bytes, gives the same frame, and is let go again.
  device->SimulateDeviceLoss();
  TRef<TBitmap> again = fRenderer->Render(500);
  ASSERT_TRUE(again);
  EXPECT_EQ(store->LevelsMade(), 2);
  EXPECT_FALSE(store->HoldsLevel(level));
  ASSERT_EQ(again->ByteSize(), frame->ByteSize());
  EXPECT_EQ(std::memcmp(again->Data(), frame->Data(), frame->ByteSize()), 0);
}

TEST_F(SlidePixelsTest, TheLoaderDecodesThePicturesOfTheSlideShownAndTheNextOnly) {
  // Four 1000 ms slides without transitions, each a 640 x 360 JPEG of its
  // own: at 500 ms the cache holds slides 0, 1 and 2, and only the first
  // two have their pictures decoded; the third waits until it moves up.
  const char* const kNames[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  ASSERT_TRUE(OpenPictureSlides(kNames));
  std::vector<TRef<TSharedPicture>> shared;
  std::vector<TBitmapStore*> stores;
  for (const char* name : kNames) {
    shared.push_back(fSource->Accessor().OpenPicture(name));
    stores.push_back(dynamic_cast<TBitmapStore*>(shared.back()->Store()));
    ASSERT_TRUE(stores.back());
  }
  auto made = [&] {
    std::vector<int64_t> levels;
    for (TBitmapStore* store : stores) levels.push_back(store->LevelsMade());
    return levels;
  };
  TVivSlideLoader& loader = fRenderer->Loader();
  auto settle = [&](double time) {
    loader.Timing().SetCurrentTime(time);
    while (loader.Pass()) {
    }
  };

  settle(500);
  EXPECT_EQ(loader.Cache().Indexes(), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(made(), (std::vector<int64_t>{1, 1, 0, 0}));
  // Slide 0 gone: slide 2 is next now and is decoded before the list moves on.
  settle(1500);
  EXPECT_EQ(loader.Cache().Indexes(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(made(), (std::vector<int64_t>{1, 1, 1, 0}));
}

TEST_F(SlidePixelsTest, ASlideThatLeftLetsGoOfTheTexturesOfPicturesNoOtherSlideShows) {
  // A picture kept (another slide in the list shows it) keeps its
  // textures; the others go.
  const char* const kNames[] = {"a.jpg", "b.jpg", "c.jpg"};
  ASSERT_TRUE(OpenPictureSlides(kNames));
  // Slide 0 drawn, slide 1 made ahead, as at the moment slide 0 leaves.
  ASSERT_TRUE(fRenderer->Render(900));
  const auto& list = fRenderer->SlideList();
  ASSERT_GE(list.size(), 2u);
  ASSERT_EQ(list[0]->Index, 0);
  TVivSlide& left = *list[0]->Slide;
  TVivSlide& shown = *list[1]->Slide;
  fRenderer->Drawer().PrepareResources(shown);
  T3DDrawer& drawer = fRenderer->Drawer();
  std::vector<TPictureStore*> leftPictures = TDeviceDrawer::PreparedPictures(left);
  std::vector<TPictureStore*> shownPictures = TDeviceDrawer::PreparedPictures(shown);
  ASSERT_EQ(leftPictures.size(), 1u);
  ASSERT_EQ(shownPictures.size(), 1u);
  auto* a = dynamic_cast<TBitmapStore*>(leftPictures[0]);
  auto* b = dynamic_cast<TBitmapStore*>(shownPictures[0]);
  ASSERT_TRUE(a && b && a != b);
  ASSERT_TRUE(FindTextureStore(*a, drawer.Textures()));
  ASSERT_TRUE(FindTextureStore(*b, drawer.Textures()));

  drawer.ReleaseResources(left, {a});
  EXPECT_TRUE(FindTextureStore(*a, drawer.Textures()));
  drawer.ReleaseResources(left, shownPictures);
  EXPECT_FALSE(FindTextureStore(*a, drawer.Textures()));
  EXPECT_TRUE(FindTextureStore(*b, drawer.Textures()));
  // Drawn again, the slide makes them again.
  TRef<TBitmap> frame = fRenderer->Render(900);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(Near(frame->Pixel(160, 90), {128, 128, 128}, 4));
}

// --- text colours and shadows

// The pixels of a frame's rectangle.
template <class F>
void ForPixels(const TBitmap& frame, const TPixelRect& rect, F&& visit) {
  for (int32_t y = rect.Top; y < rect.Bottom; ++y)
    for (int32_t x = rect.Left; x < rect.Right; ++x) visit(ChannelsOf(frame.Pixel(x, y)));
}

TEST_F(SlidePixelsTest, TextIsDrawnInItsColour) {
  // Red letters on black, without shadow: every pixel is red at some coverage.
  TRef<TBitmap> frame = Frame(
      OneSlideShow("object T:Text\nGUID=t\nText=HHH\nTextColor=255,0,0\nShadowEnable=0\nend\n"),
      500);
  ASSERT_TRUE(frame);
  int red = 0, other = 0;
  ForPixels(*frame, {0, 0, 320, 180}, [&](TRgbColour c) {
    red += c.R >= 250 && c.G <= 2 && c.B <= 2;
    other += c.G > 2 || c.B > 2;
  });
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
}

TEST_F(SlidePixelsTest, WhiteTextOnWhiteShowsItsDefaultShadow) {
  // The default shadow: black at 59 %, so nothing darker than 41 % white.
  TRef<TBitmap> frame =
      Frame(OneSlideShow("object T:Text\nGUID=t\nText=HHH\nend\n", 0xFFFFFF), 500);
  ASSERT_TRUE(frame);
  int shaded = 0, tooDark = 0, coloured = 0;
  ForPixels(*frame, {0, 0, 320, 180}, [&](TRgbColour c) {
    shaded += c.R < 200;
    tooDark += c.R < 255 * 41 / 100 - 3;
    coloured += c.R != c.G || c.G != c.B;
  });
  EXPECT_GT(shaded, 100);
  EXPECT_EQ(tooDark, 0);
  EXPECT_EQ(coloured, 0);
}

TEST_F(SlidePixelsTest, AShadowLiesInTheDirectionOfItsAngle) {
  // A 40 x 40 red square at half scale: fitted by 4.5 and halved, 90 x 90
  // from (115, 45), 2.25 pixels per unit. The shadow's offset at the angle
  // is sqrt(2.25 x 2.25) x distance 20 x base / 100: for a picture the base
  // is sqrt(40 x 40), 18 pixels; for a box it is the side of its shadow
  // picture, 40 padded by 3 on each side (size 1 blurs by one unit), 20.7
  // pixels.
  struct TCase {
    bool Box;
    int Angle;
    TPointF Shadow, Clear;  // a point in the shadow, its mirror without
  };
  const TCase kCases[] = {
      {false, 0, {214, 90}, {106, 90}},    // to the right
      {false, 90, {160, 144}, {160, 36}},  // below
      {true, 0, {214, 90}, {106, 90}},
      {true, 90, {160, 144}, {160, 36}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Box ? "box " : "picture ") + std::to_string(c.Angle));
    std::string keys =
        "ShadowEnable=1\nShadowColor=0,0,255\nShadowOpacity=100\nShadowDistance=20\n"
        "ShadowSize=1\nShadowAngle=" +
        std::to_string(c.Angle) + "\n";
    std::string half = Key(0, "ScaleX=50\nScaleY=50\n");
    std::string object =
        c.Box ? "object B:Box\nGUID=b\nSize=40,40\nColor1=255,0,0\n" + keys + half + "end\n"
              : Picture("square.bmp", half, keys);
    TRef<TBitmap> frame =
        Frame(OneSlideShow(object, 0xFFFFFF), 500,
              {{"square.bmp", "", SolidBmp(40, 40, {255, 0, 0}), TPackMethod::Stored}});
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(frame->Pixel(160, 90), {255, 0, 0}, 2));
    EXPECT_TRUE(
        Near(frame->Pixel(static_cast<int32_t>(c.Shadow.X), static_cast<int32_t>(c.Shadow.Y)),
             {0, 0, 255}, 8));
    EXPECT_TRUE(Near(frame->Pixel(static_cast<int32_t>(c.Clear.X), static_cast<int32_t>(c.Clear.Y)),
                     {255, 255, 255}, 2));
  }
}

// --- blur

TEST_F(SlidePixelsTest, BlurFollowsTheSlidesDrawnSize) {
  // A white box over the left half of black, at Blur 100: the slide's drawn
  // width x 100, a radius of that / 1000: 32 pixels at 320 wide, 64 at 640.
  // The same show blurs alike: the edge's profile at 640 is that at 320
  // stretched twice.
  std::string project = OneSlideShow("object W:Box\nGUID=w\nSize=160,180\nColor1=255,255,255\n" +
                                     Key(0, "Position=-50,0\nBlur=100\n") + "end\n");
  TRef<TBitmap> small = Frame(project, 500, {}, 320, 180);
  ASSERT_TRUE(small);
  TRef<TBitmap> large = Frame(project, 500, {}, 640, 360);
  ASSERT_TRUE(large);
  // Blurred: 10 pixels either side of the edge are neither white nor black.
  EXPECT_LT(ChannelsOf(small->Pixel(150, 90)).R, 235);
  EXPECT_GT(ChannelsOf(small->Pixel(170, 90)).R, 20);
  for (int dx = -24; dx <= 24; dx += 8) {
    SCOPED_TRACE(dx);
    int a = ChannelsOf(small->Pixel(160 + dx, 90)).R;
    int b = ChannelsOf(large->Pixel(320 + 2 * dx, 180)).R;
    EXPECT_NEAR(a, b, 16);
  }
}

// --- sprite sheets, viewports and 3D

TEST_F(SlidePixelsTest, AnAnimatedGifInAPackageIsASpriteSheet) {
  // Two 8 x 8 frames, red then green, as a sheet of 2 columns.
  test::TGifFrame red{0, 0, 8, 8, std::vector<uint8_t>(64, 1), 10};
  test::TGifFrame green{0, 0, 8, 8, std::vector<uint8_t>(64, 2), 10};
  std::string gif = test::MakeGif(8, 8, {red, green});
  std::string objects =
      "object A:Image\nGUID=a\nImageName=anim.gif\nAnimEnable=1\nAnimColumns=2\nAnimRows=1\n"
      "AnimCount=2\nAnimInterval=500,500\n" +
      Key(0) + "end\n";
  for (auto [time, colour] : {std::pair{250.0, TRgbColour{255, 0, 0}}, {750.0, {0, 255, 0}}}) {
    SCOPED_TRACE(time);
    TRef<TBitmap> frame =
        Frame(OneSlideShow(objects), time, {{"anim.gif", "", gif, TPackMethod::Stored}});
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(frame->Pixel(160, 90), colour, 2));
  }
}

TEST_F(SlidePixelsTest, AViewportWithoutContentShowsTheTransitionsNewSlide) {
  // The custom effect's slide holds a viewport whose stencil is a white box
  // over its left half and whose content is empty: the left half shows the
  // new slide (green left, blue right), the right half the old one as
  // background (red left, yellow right).
  std::string project = test::CustomEffectShow();
  size_t effect = project.find("[effect_wipe]");
  project = project.substr(0, effect) +
            "[effect_wipe]\nCustomEffBg=1\nCustomEffTime=1000\n"
            "object Container:Root\nobject V:ViewPort\nGUID=v\nSize=320,180\n"
            "object S:MaskStencil\nGUID=s\nobject W:Box\nGUID=w\nSize=160,180\n"
            "Color1=255,255,255\n" +
            Key(0, "Position=-50,0\n") + "end\nend\nobject C:MaskContent\nGUID=c\nend\nend\nend\n";
  TRef<TBitmap> frame = Frame(project, 1200, {}, 320, 180);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(Near(frame->Pixel(40, 90), {0, 255, 0}, 3));
  EXPECT_TRUE(Near(frame->Pixel(240, 90), {255, 255, 0}, 3));
}

TEST_F(SlidePixelsTest, RotatedObjectsAreSeenFromTheSlideHostsCamera) {
  // A 320 x 360 window letterboxes the 320 x 180 slide. A box turned about
  // its vertical axis is drawn where hit tests find it: its right edge on
  // the middle row lies where the host's camera projects it.
  std::string project = OneSlideShow("object B:Box\nGUID=b\nSize=160,90\nColor1=255,255,255\n" +
                                     Key(0, "ScaleX=50\nScaleY=50\nAngleY=50\n") + "end\n");
  TRef<TBitmap> frame = Frame(project, 500, {}, 320, 360);
  ASSERT_TRUE(frame);
  TVivSlide* slide = nullptr;
  for (const auto& container : fRenderer->SlideList())
    if (container->Slide) slide = container->Slide.Get();
  ASSERT_TRUE(slide);
  const TVivObject& box = slide->Child(0);
  const TVec3& camera = slide->GetHost()->Camera();
  // The frame's right edge, projected from the camera onto the screen plane.
  float right = -1e9f, left = 1e9f;
  for (float v : {0.0f, box.Size().Height}) {
    for (float u : {0.0f, box.Size().Width}) {
      TVec3 p = box.Frame().Point(box.RectOrigin().X + u, box.RectOrigin().Y + v);
      float x = camera.X + (p.X - camera.X) * -camera.Z / (p.Z - camera.Z);
      right = std::max(right, x);
      left = std::min(left, x);
    }
  }
  // Along the middle row, white runs from left to right.
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < 320; ++x) {
    if (ChannelsOf(frame->Pixel(x, 180)).R > 128) {
      if (first < 0) first = x;
      last = x;
    }
  }
  EXPECT_NEAR(first, left, 2);
  EXPECT_NEAR(last + 1, right, 2);
}

}  // namespace
}  // namespace viv
