// Custom effects: the effect slide's keys, its backgrounds from the two
// slides, and its pictures that show the old or the new slide, drawn off
// screen through a slide the object model builds.
#include "transitions/real_slide_filter.h"

#include "../model/model_test_support.h"
#include "image/image_library.h"
#include "model/objects/viv_slide.h"
#include "transition_frames.h"
#include "transitions/transition_factory.h"

namespace viv {
namespace {

using test::TRectSlide;

TEST(EffectSlideKeys, BackgroundKeysWithTheirDefaultsAndTheAreaSize) {
  struct TCase {
    const char* Section;
    std::vector<std::pair<std::string, std::string>> Keys;
  };
  const TCase kCases[] = {
      {"[effect_a]\nbstyle=1\nbcolor=255\n",
       {{"bstyle", "1"},
        {"bcolor", "255"},
        {"TransparentBg", "0"},
        {"CoverMode", "1"},
        {"opt_scr_width", "800"},
        {"opt_scr_height", "600"}}},
      {"[effect_a]\nbstyle=2\nbfn=x.jpg\n",
       {{"bstyle", "2"},
        {"bfn", "x.jpg"},
        {"bsize", "100"},
        {"TransparentBg", "0"},
        {"CoverMode", "1"},
        {"opt_scr_width", "800"},
        {"opt_scr_height", "600"}}},
      {"[effect_a]\nbstyle=3\nTransparentBg=1\n",
       {{"bstyle", "3"},
        {"bcolor1", "16711680"},
        {"bcolor2", ""},
        {"bcolorStyle", "1"},
        {"TransparentBg", "1"},
        {"CoverMode", "1"},
        {"opt_scr_width", "800"},
        {"opt_scr_height", "600"}}},
      // Without a style the background comes from the transition's slides.
      {"[effect_a]\n",
       {{"bstyle", "4"},
        {"CustomEffBg", "3"},
        {"TransparentBg", "0"},
        {"CoverMode", "1"},
        {"opt_scr_width", "800"},
        {"opt_scr_height", "600"}}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Section);
    TRef<TIniFile> project = test::ParseProject(c.Section);
    TIniSection* section = project->FindSection("effect_a");
    ASSERT_TRUE(section);
    EXPECT_EQ(EffectSlideKeys(*section, 800, 600), c.Keys);
  }
}

// The effect slide as the slide producer would hand it over: a slide of the
// test show, its pictures given the filter's buffers.
class TShowEffectSlide : public TEffectSlide {
 public:
  explicit TShowEffectSlide(TVivSlide& slide) : fSlide(slide) {}
  TDrawItem& Item() override { return fSlide; }
  void SetProgress(double progress) override {
    LastProgress = progress;
    fSlide.Animate(true,
                   fSlide.StartTime() + (fSlide.NextStartTime() - fSlide.StartTime()) * progress);
  }
  double LastProgress = -1;

 private:
  TVivSlide& fSlide;
};

class RealSlideFilter : public test::TransitionFrames {
 protected:
  void SetUp() override {
    InstallImageLibrary();
    Open(192, 108);
    fLogicalScale = 10;
    // Old: red left, yellow right. New: green left, blue right (logical units).
    fOld = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{{0, 0, 960, 1080, test::kOldColour},
                                                              {960, 0, 1920, 1080, 0xFFFFFF00}});
    fNew = MakeRef<TRectSlide>(std::vector<TRectSlide::TRect>{
        {0, 0, 960, 1080, 0xFF00FF00}, {960, 0, 1920, 1080, test::kNewColour}});
  }
  void TearDown() override { SetEffectSlideMaker(nullptr); }

  // The filter for an effect section whose slide has the given objects.
  TRef<TRealSlideFilter> Filter(const std::string& sectionKeys, const std::string& objects) {
    fText = test::OneSlideProject(objects, 2000) + "[effect_e]\n" + sectionKeys;
    fShow.Open(fText);
    SetEffectSlideMaker([this](const TEffectSlideRequest& request) -> TRef<TEffectSlide> {
      fRequests.push_back(request.Keys);
      fShow.Host().TransitionResource = request.Buffers;
      auto slide = MakeRef<TShowEffectSlide>(fShow.Load(fText));
      fSlide = slide.Get();
      return slide;
    });
    auto filter = MakeRef<TRealSlideFilter>(fShow.Source().Project().FindSection("effect_e"));
    return filter;
  }

  test::TTestShow fShow;
  std::string fText;
  std::vector<std::vector<std::pair<std::string, std::string>>> fRequests;
  TShowEffectSlide* fSlide = nullptr;
};

TEST_F(RealSlideFilter, PicturesShowTheSlidesOverTheChosenBackground) {
  // The new slide's picture, moved half a slide to the left (a position
  // counts half widths from the centre), over the old
  // slide as background: the frame's left half shows the new slide's right
  // half (blue), its right half the old slide's (yellow).
  TRef<TRealSlideFilter> filter = Filter(
      "CustomEffBg=1\n", "object P:Image\nGUID=p\nImageName=x.jpg\nReplaceWithEffectBuffer=2\n" +
                             test::Key(0, "Position=-100,0\n") + "end\n");
  TRef<TBitmap> frame = Frame(*filter, 0.5);
  ASSERT_TRUE(frame);
  Keep(*frame, "EffectSlide");
  ASSERT_TRUE(filter->HasSlide());
  EXPECT_EQ(filter->Background(), TRealSlideFilter::TBackground::OldSlide);
  ASSERT_EQ(fRequests.size(), 1u);
  EXPECT_EQ(fRequests[0][1], (std::pair<std::string, std::string>{"CustomEffBg", "1"}));
  ASSERT_TRUE(fSlide);
  EXPECT_DOUBLE_EQ(fSlide->LastProgress, 0.5);
  EXPECT_LE(test::ChannelDistance(frame->Pixel(20, 54), test::kNewColour), 3);
  EXPECT_LE(test::ChannelDistance(frame->Pixel(170, 54), 0xFFFFFF00), 3);
}

TEST_F(RealSlideFilter, BackgroundsFromEitherSlideOrBlended) {
  struct TCase {
    const char* Keys;
    TRealSlideFilter::TBackground Background;
    uint32_t Left;  // at x = 20 with the slide empty, at a quarter
  };
  const TCase kCases[] = {
      {"CustomEffBg=1\n", TRealSlideFilter::TBackground::OldSlide, test::kOldColour},
      {"CustomEffBg=2\n", TRealSlideFilter::TBackground::NewSlide, 0xFF00FF00},
      // Green over red at round(0.25 × 255) = 64: red 191, green 64.
      {"", TRealSlideFilter::TBackground::Blend, 0xFFBF4000},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Keys);
    TRef<TRealSlideFilter> filter = Filter(c.Keys, "");
    TRef<TBitmap> frame = Frame(*filter, 0.25);
    ASSERT_TRUE(frame);
    EXPECT_EQ(filter->Background(), c.Background);
    EXPECT_LE(test::ChannelDistance(frame->Pixel(20, 54), c.Left), 2)
        << std::hex << frame->Pixel(20, 54);
  }
}

TEST_F(RealSlideFilter, WithoutAMakerItCrossFades) {
  SetEffectSlideMaker(nullptr);
  auto filter = MakeRef<TRealSlideFilter>(nullptr);
  TRef<TBitmap> frame = Frame(*filter, 0.25);
  ASSERT_TRUE(frame);
  EXPECT_FALSE(filter->HasSlide());
  EXPECT_LE(test::ChannelDistance(frame->Pixel(20, 54), 0xFFBF4000), 2);
  // An effect record without a section is an ordinary cross-fade.
  auto effect = MakeRef<TVivEffect>();
  effect->Type = TEffectType::Custom;
  effect->VariantCount = 1;
  EXPECT_EQ(CreateTransitionFilter(*effect, {0, 0, 192, 108}, 0, 1000)->Kind(),
            TTransitionFilter::TKind::Plain);
}

}  // namespace
}  // namespace viv
