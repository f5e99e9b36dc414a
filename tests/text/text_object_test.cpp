// Text objects of a slide with the text library installed: their picture
// names, scale, size, the height ratio and hit testing by line boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "container/picture_services.h"
#include "image/picture_metadata.h"
#include "model/object_model_init.h"
#include "model/objects/viv_slide.h"
#include "model/objects/viv_text.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "support/scratch_folder.h"
#include "text/names/text_picture_name.h"
#include "text/pictures/text_bitmap_store.h"
#include "text/pictures/text_pictures.h"

namespace viv {
namespace {

// A 1920 × 1080 show of one slide holding the given objects.
class TextObjects : public testing::Test {
 protected:
  void SetUp() override {
    InitObjectModel();
    InitTextLibrary();
  }
  TVivSlide& Load(const std::string& objects) {
    std::string text =
        "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n[Times]\nopt_slidescount=1\n"
        "opt_synchpos1=5000\n[Slide1]\nobject Container:Root\n" +
        objects + "end\n";
    auto project = MakeRef<TIniFile>();
    project->LoadFromText(text);
    fSource = MakeRef<TVivSource>(NewDiskAccessor(fFolder.Path()), project);
    fHost = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&fSource->Accessor()), 1920, 1080, "");
    fSlide = MakeRef<TVivSlide>(fHost, 0);
    fSlide->Load(*fSource);
    fSlide->Animate(true, fSlide->StartTime());
    return *fSlide;
  }
  static TVivText& Text(TVivSlide& slide) { return dynamic_cast<TVivText&>(slide.Child(0)); }
  // The measured height of the text at scale 1, through the same store.
  double BaseHeight(const std::string& lines) {
    TTextParams params;
    std::vector<std::string> split;
    size_t start = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
      split.push_back(lines.substr(start, end - start));
    split.push_back(lines.substr(start));
    return fHost->OpenPicture(MakeTextPictureName(params, EncodeCaseRuns(split))).Height();
  }
  double BaseWidth(const std::string& line) {
    return fHost
        ->OpenPicture(
            MakeTextPictureName(TTextParams{}, EncodeCaseRuns(std::vector<std::string>{line})))
        .Width();
  }

  test::TScratchFolder fFolder;
  TRef<TVivSource> fSource;
  TRef<TVivSlideHost> fHost;
  TRef<TVivSlide> fSlide;
};

std::string TextBlock(const std::string& text, const std::string& keys = "ScaleX=50\nScaleY=40\n") {
  return "object T:Text\nGUID=t\nText=" + text + "\nobject k:KeyPoint\nTime=0\n" + keys +
         "end\nend\n";
}

// s = r ÷ 100 × the factor that fits the base size (w1, h1) into the parent's
// largest drawn size, with r the largest keyframe scale (50) and, before the
// slide estimated its drawn sizes, the presentation's size: "Hello" fills
// the width first.
TEST_F(TextObjects, PictureNameAndSize) {
  TVivSlide& slide = Load(TextBlock("Hello"));
  TVivText& text = Text(slide);
  double h1 = BaseHeight("Hello"), w1 = BaseWidth("Hello");
  double s = 50 / 100.0 * std::min(1920 / w1, 1080 / h1);
  EXPECT_EQ(text.PictureRequestName(),
            "Text: Arial:" + FormatNameNumber(s) + ":0:0::1:1:0:\"<H>ello\"");
  auto* store = dynamic_cast<TTextBitmapStore*>(text.Picture().Store());
  ASSERT_TRUE(store);
  TLayoutBox box = store->LayoutBox();
  EXPECT_FLOAT_EQ(text.Size().Width, static_cast<float>(box.Width));
  EXPECT_FLOAT_EQ(text.Size().Height, static_cast<float>(box.Height));
  EXPECT_FLOAT_EQ(text.LayoutOffset().X, static_cast<float>(box.Left + 1));
  EXPECT_FLOAT_EQ(text.LineHeight(), static_cast<float>(store->LineHeight()));
  EXPECT_NEAR(store->Scale(), s, 1e-6);
}

// A text that gains a line doubles its base height near enough; its
// keyframes' scales follow, so the letters keep their size.
TEST_F(TextObjects, HeightRatioRescalesKeyframes) {
  TVivSlide& slide = Load(TextBlock("One"));
  TVivText& text = Text(slide);
  double before = BaseHeight("One");
  double after = BaseHeight("One\nTwo");
  TIniObject& block = *text.Props()->Block;
  block.WriteText("Text", "One\\nTwo");
  text.ReadKeys(block);
  slide.Animate(true, slide.StartTime());
  double ratio = after / before;
  EXPECT_DOUBLE_EQ(text.HeightRatio(), ratio);
  EXPECT_NE(text.PictureRequestName().find(":" + FormatNameNumber(ratio) + ":0:\""),
            std::string::npos);
  const auto& key = *text.Props()->KeyFrames[0];
  EXPECT_NEAR(key.Value(kScaleX), 50 * ratio, 1e-4);
  EXPECT_NEAR(key.Value(kScaleY), 40 * ratio, 1e-4);
  // Reading the same text again changes nothing more.
  text.ReadKeys(block);
  slide.Animate(true, slide.StartTime());
  EXPECT_NEAR(key.Value(kScaleY), 40 * ratio, 1e-4);
}

// The scale halving keeps the picture within 30000 a side and 10^7 pixels.
TEST_F(TextObjects, HugeKeyframeScaleIsHalved) {
  TVivSlide& slide = Load(TextBlock("Hello world", "ScaleX=100000\nScaleY=100000\n"));
  TVivText& text = Text(slide);
  auto* store = dynamic_cast<TTextBitmapStore*>(text.Picture().Store());
  ASSERT_TRUE(store);
  EXPECT_LE(store->Width(), 30000);
  EXPECT_LE(int64_t{store->Width()} * store->Height(), 10000000);
  EXPECT_GT(int64_t{store->Width()} * store->Height(), 10000000 / 4 - 100000);
}

// Centred lines of different widths: the short line's row hits only over the line.
TEST_F(TextObjects, HitTestingByLineBoxes) {
  TVivSlide& slide = Load(TextBlock("WWWWWWWW\\ni", "ScaleX=10\nScaleY=10\n"));
  TVivText& text = Text(slide);
  ASSERT_TRUE(dynamic_cast<TTextBitmapStore*>(text.Picture().Store()));
  float width = text.Size().Width, line = text.LineHeight();
  EXPECT_TRUE(text.HitsContent({2, line / 2}));             // in the long first line
  EXPECT_FALSE(text.HitsContent({2, line * 1.5f}));         // left of the short second line
  EXPECT_TRUE(text.HitsContent({width / 2, line * 1.5f}));  // over it
}

// A caption limited by the slide's width: its picture is as wide as it is
// drawn (the whole 1920-wide slide at 100 %), not as high as the slide.
TEST_F(TextObjects, WidthLimitedCaptionIsRasterizedAtItsDrawnSize) {
  TVivSlide& slide = Load(
      TextBlock("A caption that runs the whole width of the slide", "ScaleX=100\nScaleY=100\n"));
  TVivText& text = Text(slide);
  slide.EstimateDrawnSizes();
  text.LoadImage();
  auto* store = dynamic_cast<TTextBitmapStore*>(text.Picture().Store());
  ASSERT_TRUE(store);
  EXPECT_NEAR(text.MaxDrawnSize().Width, 1920, 0.5);
  // The layout box at the picture's scale is the drawn size, give or take
  // the rounding of each line's width up to whole pixels.
  EXPECT_GE(store->LayoutBox().Width, 1919.5);
  EXPECT_LE(store->LayoutBox().Width, 1922);
  EXPECT_LE(store->Width(), 1930);
  EXPECT_NEAR(store->LayoutBox().Height, text.MaxDrawnSize().Height,
              text.MaxDrawnSize().Height * 0.01);
}

// Toward the viewer a text is drawn larger by q = 1 / (1 - z / C.z): its
// picture scale grows by the same factor.
TEST_F(TextObjects, TextTowardTheViewerIsRasterizedWithItsMagnification) {
  auto scaleAt = [&](const char* depth, double& q) {
    TVivSlide& slide =
        Load(TextBlock("Near", std::string("ScaleX=20\nScaleY=20\nZPos=") + depth + "\n"));
    slide.EstimateDrawnSizes();
    TVivText& text = Text(slide);
    text.LoadImage();
    float z = text.Frame().Origin.Z, cameraZ = fHost->Camera().Z;
    q = z > cameraZ ? 1 / (1 - z / cameraZ) : 1;
    auto* store = dynamic_cast<TTextBitmapStore*>(text.Picture().Store());
    return store ? store->Scale() : 0;
  };
  double flatQ = 0, nearQ = 0;
  double flat = scaleAt("0", flatQ);
  double near = scaleAt("-50", nearQ);
  EXPECT_DOUBLE_EQ(flatQ, 1);
  ASSERT_GT(nearQ, 1.2);
  EXPECT_NEAR(near / flat, nearQ, 1e-4);
}

int gMetadataReads = 0;
bool CountMetadataRead(TStream&, TPictureMetadata& metadata) {
  ++gMetadataReads;
  metadata.ExifComment = "Sunset";
  return true;
}

// Ten texts beside the main picture: its metadata is read once for the
// slide when some show it, never when none does.
TEST_F(TextObjects, PictureMetadataIsReadOnceAndOnlyForTextsThatShowIt) {
  fFolder.Write("photo.jpg", "not really a picture");
  const TPictureServices saved = PictureServices();
  TPictureServices counting = saved;
  counting.ReadMetadata = &CountMetadataRead;
  InstallPictureServices(counting);
  struct TCase {
    const char* Text;
    int Reads;
    const char* Shown;
  };
  const TCase cases[] = {
      {"Slide <%SlideIndex%>", 0, "Slide 1"},
      {"<%MainImg.Exif.Comment%>", 1, "Sunset"},
      {"<%mainimg.exif.comment%> in <%MainImg.IPTC.City%>", 1, "Sunset in "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    gMetadataReads = 0;
    std::string objects =
        "object P:Image\nGUID=p\nImageIndex=0\nImageName=" + (fFolder / "photo.jpg") + "\nend\n";
    for (int i = 0; i < 10; ++i)
      objects += "object T" + std::to_string(i) + ":Text\nGUID=t" + std::to_string(i) +
                 "\nText=" + c.Text +
                 "\nobject k:KeyPoint\nTime=0\nScaleX=10\nScaleY=10\nend\nend\n";
    TVivSlide& slide = Load(objects);
    slide.EstimateDrawnSizes();
    EXPECT_EQ(gMetadataReads, c.Reads);
    auto& text = dynamic_cast<TVivText&>(slide.Child(1));
    EXPECT_EQ(text.ExpandedLines(), std::vector<std::string>{c.Shown});
  }
  InstallPictureServices(saved);
}

}  // namespace
}  // namespace viv
