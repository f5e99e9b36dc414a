// The engine's transition slides: built from their section with the show's
// files, their own length read from the section and kept within bounds.
#include "engine/loading/effect_slides.h"

#include <gtest/gtest.h>

#include "../model/model_test_support.h"
#include "model/objects/viv_slide.h"

namespace viv {
namespace {

TEST(EffectSlides, LengthFromTheSectionWithinBounds) {
  test::TTestShow show;
  struct TCase {
    const char* Keys;
    double Length;  // 0: no slide
  };
  const TCase kCases[] = {
      {"", 2000},
      {"CustomEffTime=1500\n", 1500},
      {"CustomEffTime=0\n", 0},  // a slide of no length: every progress shows its start
      {"CustomEffTime=-300\n", 2000},
      {"CustomEffTime=nonsense\n", 2000},
      {"CustomEffTime=1e300\n", 86400000},  // a day at most
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Keys);
    TVivSource& source = show.Open(test::OneSlideProject("") + "[effect_e]\n" + c.Keys);
    auto context =
        MakeRef<TShowEffectContext>(TRef<TVivSource>(&source), TRef<TVivSlideHost>(&show.Host()));
    TEffectSlideRequest request;
    request.Section = source.Project().FindSection("effect_e");
    request.Width = 320;
    request.Height = 180;
    request.Keys = EffectSlideKeys(*request.Section, 320, 180);
    request.Context = context.Get();
    TRef<TEffectSlide> made = MakeEffectSlide(request);
    ASSERT_TRUE(made);
    auto* slide = dynamic_cast<TVivSlide*>(&made->Item());
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->StartTime(), 0);
    EXPECT_EQ(slide->NextStartTime(), c.Length);
    // The request's keys go into the slide's copy, never into the show's project.
    EXPECT_FALSE(request.Section->FindItem("CoverMode"));
  }
}

TEST(EffectSlides, NothingWithoutAShowOrASection) {
  test::TTestShow show;
  TVivSource& source = show.Open(test::OneSlideProject("") + "[effect_e]\n");
  auto context =
      MakeRef<TShowEffectContext>(TRef<TVivSource>(&source), TRef<TVivSlideHost>(&show.Host()));
  TEffectSlideRequest request;
  request.Section = source.Project().FindSection("effect_e");
  request.Width = 320;
  request.Height = 180;
  EXPECT_FALSE(MakeEffectSlide(request));  // no context
  request.Context = context.Get();
  request.Section = nullptr;
  EXPECT_FALSE(MakeEffectSlide(request));
}

}  // namespace
}  // namespace viv
