// Button pictures of a show: themes read through the show's files, the
// producer host, the piece cache, the "Button: " names and button objects.
#include <gtest/gtest.h>

#include "image/image_library.h"
#include "image/loaders/png_loader.h"
#include "model/object_model_init.h"
#include "model/objects/viv_button.h"
#include "model/objects/viv_slide.h"
#include "model/objects/viv_text.h"
#include "model/slide_host.h"
#include "model/text_picture_services.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "support/scratch_folder.h"
#include "text/buttons/button_picture_name.h"
#include "text/buttons/button_pictures.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_layout.h"
#include "text/pictures/text_pictures.h"

namespace viv {
namespace {

// A 1920 x 1080 show of one 5 s slide holding the object blocks.
std::string OneSlideProject(std::string_view objects, int = 5000, std::string_view = {},
                            std::string_view mainKeys = {}) {
  return "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n" + std::string(mainKeys) +
         "[Times]\nopt_slidescount=1\nopt_synchpos1=5000\n[Slide1]\nobject Container:Root\n" +
         std::string(objects) + "end\n";
}

TVivObject* FindObject(TVivObject& root, std::string_view name) {
  if (root.Props() && root.Props()->Name == name) return &root;
  for (size_t i = 0; i < root.ChildCount(); ++i)
    if (TVivObject* found = FindObject(root.Child(i), name)) return found;
  return nullptr;
}

template <class T>
T& ObjectAs(TVivObject& root, std::string_view name) {
  T* object = dynamic_cast<T*>(FindObject(root, name));
  if (!object) throw std::runtime_error("no object " + std::string(name));
  return *object;
}

// A scratch show folder whose slides use the real picture loaders, text
// pictures and button producer.
class TTestShow {
 public:
  TTestShow() {
    InitObjectModel();
    InstallImageLibrary();
    InitTextLibrary();
    InstallButtonPictures();
  }
  ~TTestShow() {
    // Objects go before the folder their pictures came from.
    fSlides.clear();
    fSource.Reset();
    fHost.Reset();
  }

  void Write(std::string_view relative, std::string_view bytes) { fFolder.Write(relative, bytes); }

  // Opens the project; "{dir}" in the text stands for the folder.
  void Open(std::string text) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
      text.replace(at, 5, fFolder.Path());
    auto project = MakeRef<TIniFile>();
    project->LoadFromText(text);
    fSource = MakeRef<TVivSource>(NewDiskAccessor(fFolder.Path()), project);
    if (fHost) return;
    std::string buttons =
        fSource->MainSection() ? fSource->MainSection()->ReadText("PathToButtons") : "";
    fHost = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&fSource->Accessor()),
                                   fSource->PresentationWidth(), fSource->PresentationHeight(),
                                   buttons);
  }
  TVivSlideHost& Host() const { return *fHost; }

  // The first slide of the project, loaded and animated at its start.
  TVivSlide& Load(std::string text) {
    Open(std::move(text));
    auto slide = MakeRef<TVivSlide>(fHost, 0);
    slide->Load(*fSource);
    slide->Animate(true, slide->StartTime());
    fSlides.push_back(slide);
    return *slide;
  }

 private:
  test::TScratchFolder fFolder;  // first, so that it goes last
  TRef<TVivSource> fSource;
  TRef<TVivSlideHost> fHost;
  std::vector<TRef<TVivSlide>> fSlides;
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
  // A name longer than any path is shown cut, not inside its last character.
  const std::string longName = std::string(259, 'x') + "\xC3\xA9" + std::string(5000, 'y');
  show.Write("Buttons/long/btn.ini", StateSection("NormalState", longName));
  show.Write("Buttons/glass/n.png", PiecePng(1));
  show.Write("Buttons/glass/small.png", PiecePng(2, 5, 5));
  show.Write("Buttons/huge/btn.ini", StateSection("NormalState", "n.png", 100000, 100000));
  show.Write("Buttons/huge/n.png", PiecePng(1));
  TVivSlideHost& host = Host(show);
  ASSERT_TRUE(LoadedButtonProducer(host, "glass"));
  ASSERT_TRUE(LoadedButtonProducer(host, "huge"));
  ASSERT_TRUE(LoadedButtonProducer(host, "long"));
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
  ExpectErrorPicture(ProducerPicture(host, "Button: long:0:9:0:0:0"),
                     "Incorrect Image: " + std::string(259, 'x'), "Button: long:0:9:0:0:0");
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
    const char* Caption;  // none: no caption
    int32_t MinWidth;
  };
  // Theme: caption offset 4, minimum width 3; a block's BtnMinWidth and
  // BtnOffsetX (percent of the theme's offset) change them.
  const TCase kCases[] = {
      {"", nullptr, 3},
      {"BtnMinWidth=40.4\nHue=30\nSaturation=-20\nLightness=5\n", nullptr, 40},
      {"", "Go", 3},
      {"BtnOffsetX=50\n", "Go further than that", 3},
      {"BtnMinWidth=2000\n", "Go", 2000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.Keys) + (c.Caption ? c.Caption : ""));
    TTestShow show;
    WriteGlass(show, "Color=10,20,30\nBtnOffset=4\nBtnMinWidth=3\nFiltering=Nearest\n");
    std::string caption =
        c.Caption ? "object Caption:Text\nGUID=c\nText=" + std::string(c.Caption) + "\nend\n" : "";
    TVivSlide& slide = show.Load(OneSlideProject(
        "object B:Button\nGUID=b\nTheme=glass\n" + std::string(c.Keys) + caption + "end\n", 5000,
        {}, "PathToButtons={dir}/Buttons\n"));
    auto& button = ObjectAs<TVivButton>(slide, "B");
    EXPECT_EQ(button.ThemeName(), "glass");
    EXPECT_EQ(button.Theme().TemplateWidth, kW0);
    EXPECT_EQ(button.Theme().TemplateHeight, kH0);
    EXPECT_FLOAT_EQ(button.Theme().CaptionOffset, 4);
    EXPECT_EQ(button.Filtering(), TFiltering::Nearest);
    // Without a caption the template's width; with one, the caption's layout
    // box at the template's height and the offset on both sides.
    int32_t width = std::max(kW0, c.MinWidth);
    if (c.Caption) {
      auto& text = ObjectAs<TVivText>(slide, "Caption");
      EXPECT_EQ(text.TextColour(1), 0xFF0A141Eu);
      auto* info = dynamic_cast<TTextPictureInfo*>(text.Picture().Store());
      ASSERT_NE(info, nullptr);
      TRectF box = info->TextLayoutBox();
      double offset = 2 * 4 * (std::string_view(c.Keys).starts_with("BtnOffsetX=50") ? 0.5 : 1);
      width = std::max(static_cast<int32_t>(std::ceil(box.Width() * kH0 / box.Height() + offset)),
                       c.MinWidth);
      EXPECT_GT(width, kW0);
    }
    EXPECT_EQ(button.PictureWidth(), width);
    ASSERT_FALSE(button.Picture().Empty());
    EXPECT_EQ(button.Picture().Width(), width);
    EXPECT_EQ(button.Picture().Height(), kH0);
    auto& store = dynamic_cast<TSysBitmapStore&>(*button.Picture().Store());
    EXPECT_EQ(store.Name(), "Button: glass:0:" + std::to_string(width) + ":" +
                                (c.MinWidth == 40 ? "30:-20:5" : "0:0:0"));
    // Hovering asks for the hover picture.
    button.SetState(1);
    slide.Animate(true, slide.StartTime());
    EXPECT_EQ(dynamic_cast<TSysBitmapStore&>(*button.Picture().Store()).Name().substr(0, 16),
              "Button: glass:1:");
  }
}

TEST_F(ButtonPictures, APointerOverAButtonKeepsItsPictureShown) {
  TTestShow show;
  WriteGlass(show, "");
  TVivSlide& slide = show.Load(
      OneSlideProject("object B:Button\nGUID=b\nTheme=glass\nAction=exit\nBtnOpacity=40\nend\n",
                      5000, {}, "PathToButtons={dir}/Buttons\n"));
  auto& button = ObjectAs<TVivButton>(slide, "B");
  slide.Animate(true, slide.StartTime() + 100);
  EXPECT_FLOAT_EQ(button.GetDrawOpacity(), 40);
  TPointF rect = button.RectOrigin();
  TVec3 centre =
      button.Frame().Point(rect.X + button.Size().Width / 2, rect.Y + button.Size().Height / 2);
  auto shownName = [&] {
    auto* store = dynamic_cast<TSysBitmapStore*>(button.ShownPicture().Store());
    return store ? store->Name().substr(0, 16) : std::string("none");
  };
  // Every frame tests the pointer again: the state changes once, and until
  // the hover picture is made the normal one stays on screen.
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    slide.MouseEvent({centre.X, centre.Y}, 0, 0, TMouseEvent::Move);
    EXPECT_EQ(button.State(), 1);
    if (frame > 0) {
      // The state did not change: the picture stays loaded, nothing to redraw.
      EXPECT_FALSE(button.Picture().Empty());
      EXPECT_FALSE(slide.IsChanged());
    }
    EXPECT_EQ(shownName(), frame == 0 ? "Button: glass:0:" : "Button: glass:1:");
    slide.Animate(true, slide.StartTime() + 200 + frame);
    EXPECT_EQ(shownName(), "Button: glass:1:");
    // Nothing to draw again while the pointer rests.
    slide.CommitState(true);
  }
  EXPECT_FALSE(slide.IsChanged());
}

}  // namespace
}  // namespace viv
