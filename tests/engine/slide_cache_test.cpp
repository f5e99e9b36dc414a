// The slide area, the visible range and the cache window: tables of times
// with the slides the rules put in the cache, repetitions and the lead-in.
#include "engine/loading/slide_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "../model/model_test_support.h"
#include "engine/composition/frame_composition.h"
#include "engine/composition/slide_area.h"
#include "engine/loading/slide_producer.h"
#include "engine_test_support.h"
#include "model/animation/anim_params.h"

namespace viv {
namespace {

struct TAreaCase {
  const char* Name;
  TSlideAreaRules Rules;
  int32_t Width, Height;
  TPixelRect Rect;
};

TSlideAreaRules Rules(int32_t w, int32_t h, double aspect, bool cover = false) {
  TSlideAreaRules rules;
  rules.WindowWidth = w;
  rules.WindowHeight = h;
  rules.Aspect = aspect;
  rules.Cover = cover;
  return rules;
}

TSlideAreaRules Fixed(int32_t w, int32_t h, int32_t nativeW, int32_t nativeH) {
  TSlideAreaRules rules = Rules(w, h, static_cast<double>(nativeW) / nativeH);
  rules.FixedSize = true;
  rules.NativeWidth = nativeW;
  rules.NativeHeight = nativeH;
  return rules;
}

TEST(SlideArea, FollowsTheAspectRules) {
  const double wide = 1920.0 / 1080, four = 4.0 / 3;
  const TAreaCase kCases[] = {
      // 768 x 16/9 = 1365 is wider than 1024: scaled by 1024 / 1365 to 1024 x 576, bars of 96.
      {"wide in 4:3", Rules(1024, 768, wide), 1024, 576, {0, 96, 1024, 672}},
      // Covering: the factor is 1 / min(1365 / 1024, 1), so 1365 x 768 over the whole window.
      {"wide in 4:3 covering", Rules(1024, 768, wide, true), 1365, 768, {0, 0, 1024, 768}},
      // 4:3 covering 16:9: 1440 x 1080 by 1920 / 1440 is 1920 x 1440.
      {"4:3 covering wide", Rules(1920, 1080, four, true), 1920, 1440, {0, 0, 1920, 1080}},
      // 601 x 4/3 = 801 (odd, narrower than the window): 802; the height is the window's.
      {"odd sides", Rules(1000, 601, four), 802, 601, {99, 0, 901, 601}},
      {"same shape", Rules(1920, 1080, wide), 1920, 1080, {0, 0, 1920, 1080}},
      // The native size is not enlarged in a bigger window.
      {"fixed size, smaller", Fixed(1920, 1080, 1280, 720), 1280, 720, {320, 180, 1600, 900}},
      // A relatively narrower window limits the width: 1024 x 1080 / 1920 = 576.
      {"fixed size, larger", Fixed(1024, 768, 1920, 1080), 1024, 576, {0, 96, 1024, 672}},
      {"no window", Rules(0, 0, wide), 0, 0, {}},
  };
  for (const TAreaCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSlideArea area = ComputeSlideArea(c.Rules);
    EXPECT_EQ(area.Width, c.Width);
    EXPECT_EQ(area.Height, c.Height);
    EXPECT_EQ(area.Rect, c.Rect);
  }
}

class SlideCacheTest : public ::testing::Test {
 protected:
  void Open(const std::string& text, int32_t windowW = 1920, int32_t windowH = 1080,
            bool cover = false) {
    fShow.Open(text);
    fProducer = MakeRef<TSlideProducer>(TRef<TVivSource>(&fShow.Source()));
    fProducer->SetWindow(windowW, windowH, cover);
    fProducer->SetCurrentTiming(fTiming.Get());
    fCache = MakeRef<TSlideCache>(fProducer, 3);
  }
  // Updates until the cache is complete; each update builds one container at most.
  void Settle(double time) {
    fTiming->SetCurrentTime(time);
    for (int i = 0; i < 10 && fCache->Update(time); ++i) {
    }
  }

  test::TTestShow fShow;
  TRef<TTiming> fTiming = MakeRef<TTiming>();
  TRef<TSlideProducer> fProducer;
  TRef<TSlideCache> fCache;
};

TEST_F(SlideCacheTest, TheWindowFollowsTheClock) {
  // Ten slides of 1000 ms, each coming in over 500 ms: slide i runs from
  // 1000 i to 1000 (i + 1) and stays visible 500 ms longer.
  Open(test::EvenShow(10));
  struct TCase {
    double Time;
    TVisibleRange Range;
    std::vector<int64_t> Cached;
  };
  const TCase kCases[] = {
      {0, {-1, 0}, {-1, 0, 1}},       // the lead-in fades into slide 0
      {500, {-1, 0}, {-1, 0, 1}},     // its last visible moment
      {501, {0, 0}, {0, 1, 2}},       // gone
      {5000, {4, 5}, {4, 5, 6}},      // slide 5 begins to come in over slide 4
      {6200, {5, 6}, {5, 6, 7}},      // from 5 to 6
      {6600, {6, 6}, {6, 7, 8}},      // once 5 has gone
      {9700, {9, 9}, {9, 10, 11}},    // the last slide; then the repetition's 0 and 1
      {10200, {9, 10}, {9, 10, 11}},  // repeating: into index 10
      {10600, {10, 10}, {10, 11, 12}}, {3000, {2, 3}, {2, 3, 4}},  // back in time
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Time);
    Settle(c.Time);
    EXPECT_EQ(fProducer->VisibleRange(c.Time), c.Range);
    EXPECT_EQ(fCache->Indexes(), c.Cached);
  }
}

TEST_F(SlideCacheTest, ContainersCarryTheirRepetitionAndTransition) {
  Open(test::EvenShow(10));
  Settle(10200);
  const auto& list = fCache->Containers();
  ASSERT_EQ(list.size(), 3u);
  struct TExpect {
    int64_t Index;
    int32_t Number;
    double Offset, Start, VisibleEnd;
  };
  const TExpect kExpected[] = {
      {9, 9, 0, 9000, 10500}, {10, 0, 10000, 10000, 11500}, {11, 1, 10000, 11000, 12500}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TDrawContainer& c = *list[i];
    EXPECT_EQ(c.Index, kExpected[i].Index);
    ASSERT_TRUE(c.Slide);
    EXPECT_EQ(c.Slide->Number(), kExpected[i].Number);
    EXPECT_EQ(c.RepetitionOffset, kExpected[i].Offset);
    EXPECT_EQ(c.Info.StartTime, kExpected[i].Start);
    EXPECT_EQ(c.Info.VisibleEndTime, kExpected[i].VisibleEnd);
    EXPECT_EQ(c.Timing, fTiming.Get());
    ASSERT_TRUE(c.Filter);
    ASSERT_TRUE(c.Filter->Effect);
    EXPECT_EQ(c.Filter->Effect->Type, TEffectType::Dissolve);
    EXPECT_EQ(c.Filter->TransitionTime, 500);
    EXPECT_EQ(c.Slide->TransitionFilter.Get(), c.Filter.Get());
  }
  // The lead-in has no transition of its own and starts long before the show.
  Settle(0);
  const TDrawContainer& leadIn = *fCache->Containers().front();
  EXPECT_EQ(leadIn.Index, -1);
  ASSERT_TRUE(leadIn.Slide);
  EXPECT_FALSE(leadIn.Filter);
  EXPECT_EQ(leadIn.Slide->ChildCount(), 0u);
  EXPECT_EQ(leadIn.Info.StartTime, TSlideProducer::kLeadInStart);
  EXPECT_EQ(leadIn.Info.VisibleEndTime, 500);
}

TEST_F(SlideCacheTest, ListenersHearOfEveryChangeBeforeARemovedContainerGoes) {
  Open(test::EvenShow(10));
  std::vector<TRef<TDrawContainer>> engineCopy;
  std::vector<int64_t> created;
  int changes = 0;
  fCache->ContainerCreated = [&](TDrawContainer& c) { created.push_back(c.Index); };
  fCache->ListChanged = [&] {
    ++changes;
    // The cache still holds every container the engine's copy refers to.
    for (const auto& held : engineCopy) EXPECT_GE(held->RefCount(), 2);
    engineCopy = fCache->Containers();
  };
  Settle(0);
  EXPECT_EQ(created, (std::vector<int64_t>{-1, 0, 1}));
  EXPECT_EQ(changes, 3);
  // Moving to 2600 (slide 1 gone at 2500): -1 and 0 leave one by one, 1 stays
  // as the last one, 2 is built; then 1 leaves and 3 and 4 come, one per update.
  fTiming->SetCurrentTime(2600);
  EXPECT_TRUE(fCache->Update(2600));
  EXPECT_EQ(fCache->Indexes(), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(changes, 3 + 2 + 1);
  EXPECT_TRUE(fCache->Update(2600));
  EXPECT_EQ(fCache->Indexes(), (std::vector<int64_t>{2, 3}));
  EXPECT_TRUE(fCache->Update(2600));
  EXPECT_FALSE(fCache->Update(2600));
  EXPECT_EQ(fCache->Indexes(), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(created, (std::vector<int64_t>{-1, 0, 1, 2, 3, 4}));
}

TEST_F(SlideCacheTest, ASlideThatLeftGoesBeforeTheSlideMovingUpIsDecoded) {
  // At 1200 slides 0 (visible until 1500) and 1 are due, 2 is built and
  // waits. At 1600 slide 0 has gone: the list without it is handed on and 0
  // let go before 2, moving up, has its pictures decoded, and the list is
  // handed on again once they are.
  Open(test::EvenShow(10));
  Settle(1200);
  ASSERT_EQ(fCache->Indexes(), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_TRUE(fCache->Containers()[1]->PicturesReady.load());
  EXPECT_FALSE(fCache->Containers()[2]->PicturesReady.load());
  TRef<TDrawContainer> left = fCache->Containers()[0];
  struct TSeen {
    std::vector<int64_t> Indexes;
    bool ThirdReady;
    int LeftHolders;
  };
  std::vector<TSeen> seen;
  fCache->ListChanged = [&] {
    const auto& list = fCache->Containers();
    seen.push_back({fCache->Indexes(), list.back()->PicturesReady.load(), left->RefCount()});
  };
  fTiming->SetCurrentTime(1600);
  fCache->Update(1600);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].Indexes, (std::vector<int64_t>{1, 2}));
  EXPECT_FALSE(seen[0].ThirdReady);
  EXPECT_EQ(seen[1].Indexes, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(seen[1].ThirdReady);
  // By then only this test holds the slide that left.
  EXPECT_EQ(seen[1].LeftHolders, 1);
}

TEST_F(SlideCacheTest, AFarJumpKeepsOneContainerUntilItsReplacementIsIn) {
  Open(test::EvenShow(10));
  Settle(2600);
  fTiming->SetCurrentTime(7600);
  // At 7600 slide 6 has gone (at 7500). 2 and 3 go; 4 stays as the only one left, then 7 joins and
  // 4 goes with the next update.
  EXPECT_TRUE(fCache->Update(7600));
  EXPECT_EQ(fCache->Indexes(), (std::vector<int64_t>{4, 7}));
  EXPECT_TRUE(fCache->Update(7600));
  EXPECT_EQ(fCache->Indexes(), (std::vector<int64_t>{7, 8}));
}

TEST_F(SlideCacheTest, CapacityAndClockAreChecked) {
  Open(test::EvenShow(2));
  EXPECT_THROW(TSlideCache(fProducer, 0), EAssertionFailed);
  EXPECT_THROW(TSlideCache(fProducer, 4), EAssertionFailed);
  fProducer->SetCurrentTiming(nullptr);
  try {
    fProducer->CreateContainer(0);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("TSlideProducer.CurrentTiming not Assigned"), std::string::npos);
  }
}

TEST_F(SlideCacheTest, SlidesAreScaledAndCentredInTheWindow) {
  struct TCase {
    bool Cover;
    float ScaleX, ScaleY;
  };
  // 1920 x 1080 in 1024 x 768: 1024 x 576 is 53.33 %; covering, 1365 x 768 is 71.09 % and 71.11 %.
  const TCase kCases[] = {{false, 1024 * 100.0f / 1920, 576 * 100.0f / 1080},
                          {true, 1365 * 100.0f / 1920, 768 * 100.0f / 1080}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Cover);
    Open(test::EvenShow(2), 1024, 768, c.Cover);
    TRef<TVivFilter> filter;
    TRef<TVivSlide> slide = fProducer->CreateSlide(1, filter);
    ASSERT_TRUE(slide);
    EXPECT_FLOAT_EQ(slide->Value(kScaleX), c.ScaleX);
    EXPECT_FLOAT_EQ(slide->Value(kScaleY), c.ScaleY);
    slide->AnimateSlide(1500);
    EXPECT_FLOAT_EQ(slide->Frame().Origin.X, 512);
    EXPECT_FLOAT_EQ(slide->Frame().Origin.Y, 384);
    EXPECT_EQ(fProducer->EyePosition(), (TVec3{512, 384, -768}));
    // Index 3 of a show of two is slide 1 again.
    TRef<TVivSlide> again = fProducer->CreateSlide(3, filter);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Number(), 1);
  }
}

TEST_F(SlideCacheTest, DialogsAreFoundByName) {
  std::string text = test::EvenShow(1, 1000, 500,
                                    "opt_customdialogscount=1\ncustom_dialog1=About\n"
                                    "custom_dialog2=Credits\n");
  text += "[dialog_1_]\nhelp=0\nDialogPause=0\n[dialog_2_]\nhelp=1\n[dialog_Extra_]\n";
  Open(text);
  struct TCase {
    const char* Name;
    const char* Section;  // none: no dialog
    bool Pause;
  };
  const TCase kCases[] = {
      {"help", "dialog_2_", true},    // the first section with help=1
      {"About", "dialog_1_", false},  // custom_dialog1
      {"Extra", "dialog_Extra_", true},
      {"Credits", nullptr, false},  // custom_dialog2 is past the count
      {"Nothing", nullptr, false},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRef<TVivDialog> dialog = fProducer->CreateDialog(c.Name);
    if (!c.Section) {
      EXPECT_FALSE(dialog);
      continue;
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->SectionName(), c.Section);
    EXPECT_EQ(dialog->Name, c.Name);
    EXPECT_EQ(dialog->Pause, c.Pause);
    EXPECT_EQ(dialog->GetOpacityScale(), 0);
  }
  // A count no show can back is cut to what the section holds.
  Open(test::EvenShow(1, 1000, 500, "opt_customdialogscount=2147483647\ncustom_dialog1=A\n") +
       "[dialog_1_]\n");
  EXPECT_TRUE(fProducer->CreateDialog("A"));
  EXPECT_FALSE(fProducer->CreateDialog("B"));
}

}  // namespace
}  // namespace viv

namespace viv {
namespace {

// What the frame shows at a time, from a settled cache.
class CompositionTest : public SlideCacheTest {
 protected:
  TComposedFrame Compose(double time) {
    Settle(time);
    TComposedFrame composed;
    fSomething = ComposeFrame(*fRoot, fCache->Containers(), fOverlay.Get(),
                              fProducer->SlideArea().Rect, &composed);
    return composed;
  }
  TRef<TRootItem> fRoot = MakeRef<TRootItem>();
  TRef<TDrawItem> fOverlay = MakeRef<TRootItem>();  // any item stands for the overlay
  bool fSomething = false;
};

TEST_F(CompositionTest, OneSlideOrTwoWithTheFilterWhileTheTransitionRuns) {
  Open(test::EvenShow(10));
  struct TCase {
    double Time;
    std::vector<int64_t> Shown;
    double Progress;  // -1: no filter
  };
  const TCase kCases[] = {
      {0, {-1, 0}, 0},  // the lead-in dissolving into slide 0
      {250, {-1, 0}, 0.5}, {700, {0}, -1},
      {5100, {4, 5}, 0.2},                         // slide 5 comes in from 5000
      {5600, {5}, -1},     {10250, {9, 10}, 0.5},  // the repetition's first slide comes in
      {10700, {10}, -1},   {11000, {10, 11}, 0},   // the next one starts at once
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Time);
    TComposedFrame composed = Compose(c.Time);
    EXPECT_TRUE(fSomething);
    EXPECT_EQ(composed.Shown, c.Shown);
    ASSERT_EQ(fRoot->Items.size(), c.Shown.size() + 1);
    EXPECT_EQ(fRoot->Items.back().Get(), fOverlay.Get());
    if (c.Progress < 0) {
      EXPECT_FALSE(fRoot->Filter);
      continue;
    }
    ASSERT_TRUE(fRoot->Filter);
    EXPECT_DOUBLE_EQ(fRoot->Filter->Progress(), c.Progress);
  }
  // Slide times go without the repetition offset: index 10 at 10700 is slide 0 at 700.
  Compose(10700);
  auto* slide = dynamic_cast<TVivSlide*>(fRoot->Items[0].Get());
  ASSERT_TRUE(slide);
  EXPECT_EQ(slide->Number(), 0);
  EXPECT_DOUBLE_EQ(slide->Props()->Time, 700);
}

TEST_F(CompositionTest, AFrameChangesWhenItsSlidesOrTheTransitionMoveOn) {
  Open(test::EvenShow(10));
  class TNoDrawer : public TObjectDrawer {
   public:
    bool DrawItem(TDrawItem&) override { return true; }
    void DrawImage(TVivImage&) override {}
    void DrawBox(TVivBox&) override {}
    void DrawViewPort(TVivViewPort&) override {}
    void DrawSlide(TVivSlide& slide) override { slide.CommitState(true); }
  } drawer;
  auto drawn = [&] {
    for (auto& item : fRoot->Items) item->Draw(drawer);
    fRoot->FrameDone(drawer);
  };
  Compose(2500);
  EXPECT_TRUE(fRoot->IsChanged());
  drawn();
  Compose(2500);
  EXPECT_FALSE(fRoot->IsChanged());
  Compose(5100);  // another slide, and a transition
  EXPECT_TRUE(fRoot->IsChanged());
  drawn();
  Compose(5100);
  EXPECT_FALSE(fRoot->IsChanged());
  Compose(5200);  // the transition moved on
  EXPECT_TRUE(fRoot->IsChanged());
  // Nothing to show without containers.
  EXPECT_FALSE(ComposeFrame(*fRoot, {}, fOverlay.Get(), {}));
  EXPECT_TRUE(fRoot->Items.empty());
}

}  // namespace
}  // namespace viv
