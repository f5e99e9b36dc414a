// Text objects of a slide with the text library installed: their picture
// names, scale, size, the height ratio and hit testing by line boxes.
#include <gtest/gtest.h>

#include <cmath>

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

  test::TScratchFolder fFolder;
  TRef<TVivSource> fSource;
  TRef<TVivSlideHost> fHost;
  TRef<TVivSlide> fSlide;
};

std::string TextBlock(const std::string& text, const std::string& keys = "ScaleX=50\nScaleY=40\n") {
  return "object T:Text\nGUID=t\nText=" + text + "\nobject k:KeyPoint\nTime=0\n" + keys +
         "end\nend\n";
}

// s = r × the parent's largest drawn height ÷ 100 ÷ h1, with r the largest
// keyframe scale (50) and, before the slide estimated its drawn sizes, the
// presentation's height.
TEST_F(TextObjects, PictureNameAndSize) {
  TVivSlide& slide = Load(TextBlock("Hello"));
  TVivText& text = Text(slide);
  double h1 = BaseHeight("Hello");
  double s = 50 * 1080 / 100.0 / h1;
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

}  // namespace
}  // namespace viv
