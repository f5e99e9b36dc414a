// Button pictures of a show: themes read through the show's files, the
// producer host, the piece cache, the "Button: " names and button objects.
#include <gtest/gtest.h>

#include "image/image_library.h"
#include "image/loaders/png_loader.h"
#include "model/model_test_support.h"
#include "text/buttons/button_picture_name.h"
#include "text/buttons/button_pictures.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_layout.h"

namespace viv {
namespace {

using test::ObjectAs;
using test::OneSlideProject;

// A scratch show with the real picture loaders and button producer installed
// over the object model tests' own.
class TTestShow : public test::TTestShow {
 public:
  TTestShow() {
    InstallImageLibrary();
    InstallButtonPictures();
    // Captions have no picture here: text pictures are not this suite's.
    RegisterPictureProducer("Text: ", nullptr);
  }
};

// 6 x 5 pictures: side pieces 2 wide, top edge 1 high, bottom edge 2 high.
constexpr int32_t kW0 = 6, kH0 = 5;

// Every pixel of every piece picture differs, alpha included.
uint32_t Tag(uint32_t picture, int32_t x, int32_t y) {
  return (0x80 + picture) << 24 | picture << 16 | static_cast<uint32_t>(x) << 8 |
         static_cast<uint32_t>(y);
}

std::string PiecePng(uint32_t picture, int32_t width = kW0, int32_t height = kH0) {
  TBitmap bitmap(width, height, TPixelFormat::Argb32);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, Tag(picture, x, y));
  return EncodePng(bitmap);
}

// The nine keys of a state whose pieces all come from one picture file; the
// side pieces end at `right` and the bottom one at `bottom`.
std::string StateSection(std::string_view section, std::string_view file, int right = kW0,
                         int bottom = kH0) {
  std::string f(file), r = std::to_string(right), rl = std::to_string(right - 2),
                       b = std::to_string(bottom), bt = std::to_string(bottom - 2);
  return "[" + std::string(section) + "]\nLeftTop=" + f + ",0,0,2,1\nTop=" + f +
         ",2,0,3,1\nRightTop=" + f + "," + rl + ",0," + r + ",1\nRight=" + f + "," + rl + ",1," +
         r + "," + bt + "\nRightBottom=" + f + "," + rl + "," + bt + "," + r + "," + b +
         "\nBottom=" + f + ",2," + bt + ",3," + b + "\nLeftBottom=" + f + ",0," + bt + ",2," + b +
         "\nLeft=" + f + ",0,1,2," + bt + "\nCenter=" + f + ",3,1,4," + bt + "\n";
}

// What a button of width w shows at (x, y) from picture p laid out as above.
uint32_t Expected(uint32_t p, int32_t w, int32_t x, int32_t y) {
  if (x < 2) return Tag(p, x, y);
  if (x >= w - 2) return Tag(p, x - w + kW0, y);
  return Tag(p, y >= 1 && y < 3 ? 3 : 2, y);
}

class ButtonPictures : public testing::Test {
 protected:
  // A show whose "glass" theme has normal pieces in n.png (picture 1) and
  // hover pieces in h.png (picture 2).
  void WriteGlass(TTestShow& show, std::string_view textParams = {}) {
    show.Write("Buttons/glass/btn.ini", StateSection("NormalState", "n.png") +
                                            StateSection("HoverState", "h.png") + "[TextParams]\n" +
                                            std::string(textParams));
    show.Write("Buttons/glass/n.png", PiecePng(1));
    show.Write("Buttons/glass/h.png", PiecePng(2));
  }

  static TVivSlideHost& Host(TTestShow& show) {
    show.Open(OneSlideProject("", 5000, {}, "PathToButtons={dir}/Buttons\n"));
    return show.Host();
  }

  static void ExpectButton(const THostPicture& picture, uint32_t p, int32_t width) {
    auto* store = dynamic_cast<TBitmapStore*>(picture.Store());
    ASSERT_NE(store, nullptr);
    TRef<TBitmap> bitmap = store->GetMipLevel(0, TPixelFormat::Argb32);
    ASSERT_EQ(bitmap->Width(), width);
    ASSERT_EQ(bitmap->Height(), kH0);
    for (int32_t y = 0; y < kH0; ++y)
      for (int32_t x = 0; x < width; ++x)
        ASSERT_EQ(bitmap->Pixel(x, y), Expected(p, width, x, y)) << x << "," << y;
  }
};

// The error picture: the text in opaque yellow on opaque blue, as large as the
// text measures in the default font at scale 1, under the name asked for.
void ExpectErrorPicture(const TImage& picture, std::string_view text, std::string_view name) {
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture.Name(), name);
  TRef<TBitmap> bitmap = picture.Source()->GetMipLevel(0, TPixelFormat::Argb32);
  TMeasuredSize size = MeasureText(*MakeSimpleVectorText(TFontParams{}, {std::string(text)}), 0, 1);
  EXPECT_EQ(bitmap->Width(), static_cast<int32_t>(size.Width));
  EXPECT_EQ(bitmap->Height(), static_cast<int32_t>(size.Height));
  int yellow = 0;
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      uint32_t pixel = bitmap->Pixel(x, y);
      ASSERT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
      // Between the two colours: red and green equal, blue the rest.
      ASSERT_EQ(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF);
      ASSERT_EQ((pixel >> 16 & 0xFF) + (pixel & 0xFF), 0xFFu);
      yellow += pixel == 0xFFFFFF00;
    }
  }
  EXPECT_EQ(bitmap->Pixel(0, 0), 0xFF0000FFu);
  EXPECT_GT(yellow, 0);
}

TImage ProducerPicture(TVivSlideHost& host, std::string_view name) {
  TButtonPictureParams params = ParseButtonPictureName(name);
  return ButtonProducers(host)
      .GetProducer(params.Theme)
      ->MakeButtonPicture(params.State, params.Width, params.Hue, params.Saturation,
                          params.Lightness);
}

TEST_F(ButtonPictures, ErrorPictures) {
  TTestShow show;
  // Hover pieces of the wrong size; pressed pieces missing, and Center drawn
  // first; a template that claims a huge size its pictures do not have.
  show.Write("Buttons/glass/btn.ini", StateSection("NormalState", "n.png") +
                                          StateSection("HoverState", "small.png") +
                                          "[ClickState]\nCenter=gone.png,0,0,1,1\n");
  show.Write("Buttons/glass/n.png", PiecePng(1));
  show.Write("Buttons/glass/small.png", PiecePng(2, 5, 5));
  show.Write("Buttons/huge/btn.ini", StateSection("NormalState", "n.png", 100000, 100000));
  show.Write("Buttons/huge/n.png", PiecePng(1));
  TVivSlideHost& host = Host(show);
  ASSERT_TRUE(LoadedButtonProducer(host, "glass"));
  ASSERT_TRUE(LoadedButtonProducer(host, "huge"));
  struct TCase {
    const char* Name;
    const char* Text;
  };
  const TCase kCases[] = {
      {"Button: glass:1:9:0:0:0", "Incorrect Image: small.png"},
      {"Button: glass:2:9:0:0:0", "Incorrect Image: gone.png"},
      {"Button: glass:3:9:0:0:0", "Incorrect Image: "},
      {"Button: huge:0:9:0:0:0", "Incorrect Image: n.png"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    ExpectErrorPicture(ProducerPicture(host, c.Name), c.Text, c.Name);
  }
}

TEST_F(ButtonPictures, WithoutALoaderFileOpenError) {
  TButtonProducer producer("glass", nullptr, 0, nullptr);
  EXPECT_FALSE(producer.MakeButtonPicture(0, 9, 0, 0, 0));
  TMemoryStream theme(StateSection("NormalState", "n.png"));
  ASSERT_TRUE(producer.LoadTheme(theme, "glass"));
  ExpectErrorPicture(producer.MakeButtonPicture(0, 9, 0, 0, 0), "FileOpenError",
                     "Button: glass:0:9:0:0:0");
}

TEST_F(ButtonPictures, ThroughTheSlideHost) {
  TTestShow show;
  WriteGlass(show);
  TVivSlideHost& host = Host(show);
  // Not loaded yet: no picture.
  EXPECT_TRUE(host.OpenPicture("Button: glass:0:9:0:0:0").Empty());
  ASSERT_TRUE(LoadedButtonProducer(host, "glass"));
  THostPicture normal = host.OpenPicture("Button: glass:0:9:0:0:0");
  ExpectButton(normal, 1, 9);
  EXPECT_EQ(dynamic_cast<TSysBitmapStore&>(*normal.Store()).Name(), "Button: glass:0:9:0:0:0");
  ExpectButton(host.OpenPicture("Button: glass:1:12:0:0:0"), 2, 12);
  // A full hue turn changes only what the round trip rounds; no shift at all
  // is the assembly alone (checked above).
  THostPicture turned = host.OpenPicture("Button: glass:0:9:360:0:0");
  ASSERT_FALSE(turned.Empty());
  // Unknown themes and pictures no size allows make nothing.
  EXPECT_TRUE(host.OpenPicture("Button: stone:0:9:0:0:0").Empty());
  EXPECT_TRUE(host.OpenPicture("Button: glass:0:0:0:0:0").Empty());
  EXPECT_TRUE(host.OpenPicture("Button: glass:0:-4:0:0:0").Empty());
  EXPECT_TRUE(host.OpenPicture("Button: glass:0:2147483647:0:0:0").Empty());
}

TEST_F(ButtonPictures, HoverUsesTheNormalTemplateSize) {
  // The hover pieces describe a 5 x 4 layout, but the template is the normal
  // state's 6 x 5 and so are its pictures.
  TTestShow show;
  show.Write("Buttons/glass/btn.ini",
             StateSection("NormalState", "n.png") + StateSection("HoverState", "h.png", 5, 4));
  show.Write("Buttons/glass/n.png", PiecePng(1));
  show.Write("Buttons/glass/h.png", PiecePng(2));
  TVivSlideHost& host = Host(show);
  ASSERT_TRUE(LoadedButtonProducer(host, "glass"));
  THostPicture picture = host.OpenPicture("Button: glass:1:8:0:0:0");
  auto* store = dynamic_cast<TBitmapStore*>(picture.Store());
  ASSERT_NE(store, nullptr);
  TRef<TBitmap> bitmap = store->GetMipLevel(0, TPixelFormat::Argb32);
  ASSERT_EQ(bitmap->Width(), 8);
  ASSERT_EQ(bitmap->Height(), kH0);
  // Inner rectangle: left 2, top 1, right 8 - 2, bottom 5 - 2; the bottom
  // pieces (rows 2 and 3 of h.png) land on rows 3 and 4, the right ones
  // (columns 3 and 4) on columns 6 and 7.
  EXPECT_EQ(bitmap->Pixel(7, 4), Tag(2, 4, 3));
  EXPECT_EQ(bitmap->Pixel(6, 1), Tag(2, 3, 1));
  EXPECT_EQ(bitmap->Pixel(0, 3), Tag(2, 0, 2));
  EXPECT_EQ(bitmap->Pixel(4, 2), Tag(2, 3, 2));
}

TEST_F(ButtonPictures, PieceCacheSharesPicturesPerShow) {
  TTestShow first, second;
  WriteGlass(first);
  second.Write("Buttons/glass/btn.ini", StateSection("NormalState", "n.png"));
  second.Write("Buttons/glass/n.png", PiecePng(7));
  size_t before = CachedButtonPieceCount();
  ASSERT_TRUE(LoadedButtonProducer(Host(first), "glass"));
  ASSERT_TRUE(LoadedButtonProducer(Host(second), "glass"));
  ExpectButton(first.Host().OpenPicture("Button: glass:0:9:0:0:0"), 1, 9);
  ExpectButton(first.Host().OpenPicture("Button: glass:0:10:0:0:0"), 1, 10);
  EXPECT_EQ(CachedButtonPieceCount(), before + 1);
  // The same path in another show is another picture.
  ExpectButton(second.Host().OpenPicture("Button: glass:0:9:0:0:0"), 7, 9);
  EXPECT_EQ(CachedButtonPieceCount(), before + 2);

  // Past the limit, pictures nobody holds make room: a third show's piece
  // leaves only itself, and the first show's is loaded again.
  SetButtonPieceCacheLimit(1);
  TTestShow third;
  third.Write("Buttons/glass/btn.ini", StateSection("NormalState", "n.png"));
  third.Write("Buttons/glass/n.png", PiecePng(9));
  ASSERT_TRUE(LoadedButtonProducer(Host(third), "glass"));
  ExpectButton(third.Host().OpenPicture("Button: glass:0:9:0:0:0"), 9, 9);
  EXPECT_EQ(CachedButtonPieceCount(), 1u);
  ExpectButton(first.Host().OpenPicture("Button: glass:0:11:0:0:0"), 1, 11);
  EXPECT_EQ(CachedButtonPieceCount(), 1u);
  SetButtonPieceCacheLimit(kDefaultButtonPieceCacheBytes);
}

TEST_F(ButtonPictures, StopQueryOfTheHost) {
  TTestShow show;
  WriteGlass(show);
  TVivSlideHost& host = Host(show);
  ASSERT_TRUE(LoadedButtonProducer(host, "glass"));
  host.Interrupted = [] { return true; };
  THostPicture picture = host.OpenPicture("Button: glass:0:9:0:0:0");
  auto* store = dynamic_cast<TBitmapStore*>(picture.Store());
  ASSERT_NE(store, nullptr);
  TRef<TBitmap> bitmap = store->GetMipLevel(0, TPixelFormat::Argb32);
  // Only the first column of each piece: 0, 2 and 7.
  for (int32_t x = 0; x < 9; ++x)
    EXPECT_EQ(bitmap->Pixel(x, 2), x == 0 || x == 2 || x == 7 ? Expected(1, 9, x, 2) : 0u) << x;
}

TEST_F(ButtonPictures, ThemesThatCannotLoad) {
  TTestShow show;
  show.Write("Buttons/empty/btn.ini", "");
  TVivSlideHost& host = Host(show);
  EXPECT_FALSE(LoadedButtonProducer(host, "missing"));
  // An empty theme loads; its pictures have no pieces.
  ASSERT_TRUE(LoadedButtonProducer(host, "empty"));
  EXPECT_EQ(LoadedButtonProducer(host, "empty")->Values().TemplateWidth(), 0);
}

TEST_F(ButtonPictures, ButtonObjectTakesTheTheme) {
  struct TCase {
    const char* Keys;
    int32_t Width;
    int32_t State;
  };
  // The template's width when there is no caption picture, at least the
  // minimum width: the theme's, or the block's BtnMinWidth.
  const TCase kCases[] = {
      {"", 6, 0},
      {"BtnMinWidth=40.4\nHue=30\nSaturation=-20\nLightness=5\n", 40, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Keys);
    TTestShow show;
    WriteGlass(show, "Color=10,20,30\nBtnOffset=4\nBtnMinWidth=3\nFiltering=Nearest\n");
    TVivSlide& slide =
        show.Load(OneSlideProject("object B:Button\nGUID=b\nTheme=glass\n" + std::string(c.Keys) +
                                      "object Caption:Text\nGUID=c\nText=Go\nend\nend\n",
                                  5000, {}, "PathToButtons={dir}/Buttons\n"));
    auto& button = ObjectAs<TVivButton>(slide, "B");
    EXPECT_EQ(button.ThemeName(), "glass");
    EXPECT_EQ(button.Theme().TemplateWidth, kW0);
    EXPECT_EQ(button.Theme().TemplateHeight, kH0);
    EXPECT_FLOAT_EQ(button.Theme().CaptionOffset, 4);
    EXPECT_EQ(button.Filtering(), TFiltering::Nearest);
    EXPECT_EQ(ObjectAs<TVivText>(slide, "Caption").TextColour(1), 0xFF0A141Eu);
    EXPECT_EQ(button.PictureWidth(), c.Width);
    EXPECT_EQ(button.Picture().Width(), c.Width);
    EXPECT_EQ(button.Picture().Height(), kH0);
    std::string name = std::string("Button: glass:") + std::to_string(c.State) + ":" +
                       std::to_string(c.Width) + ":";
    EXPECT_EQ(
        dynamic_cast<TSysBitmapStore&>(*button.Picture().Store()).Name().substr(0, name.size()),
        name);
    // Hovering asks for the hover picture.
    button.SetState(1);
    slide.Animate(true, slide.StartTime());
    EXPECT_EQ(dynamic_cast<TSysBitmapStore&>(*button.Picture().Store()).Name().substr(0, 16),
              "Button: glass:1:");
  }
}

}  // namespace
}  // namespace viv
