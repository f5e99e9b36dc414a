// The slide loader's thread against an engine queue processed here: the lists
// it hands over, sent and waited for, sleeping while the clock stands, and
// stopping it while it waits.
#include "engine/loading/slide_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../model/model_test_support.h"
#include "engine_test_support.h"

namespace viv {
namespace {

std::vector<int64_t> IndexesOf(const std::vector<TRef<TDrawContainer>>& list) {
  std::vector<int64_t> indexes;
  for (const auto& c : list) indexes.push_back(c->Index);
  return indexes;
}

class SlideLoaderTest : public ::testing::Test {
 protected:
  TRef<TVivSlideLoader> MakeLoader(const std::string& text) {
    fShow.Open(text);
    return MakeRef<TVivSlideLoader>(TRef<TVivSource>(&fShow.Source()), 3, 1280, 1024);
  }
  test::TTestShow fShow;
};

TEST_F(SlideLoaderTest, WindowModeCaptionAndOutputSize) {
  struct TCase {
    const char* Keys;
    int32_t Mode, ViewerMode;
    bool Bordered;
    const char* Caption;
    int32_t Width, Height;
  };
  // The show is 1920 x 1080, the screen 1280 x 1024.
  const TCase kCases[] = {
      {"", 1, 0, false, "VivShow", 1280, 1024},
      {"opt_scr_full=1\nprojectname=Trip\n", 1, 0, false, "Trip", 1280, 1024},
      {"opt_scr_full=0\n", 0, 2, false, "VivShow", 1920, 1080},
      {"opt_scr_full=0\nopt_withoutborder=0\nopt_scr_caption=Mine\n", 0, 1, true, "Mine", 1920,
       1080},
      {"opt_scr_full=3\nopt_withoutborder=0\n", 3, 2, false, "VivShow", 1920, 1080},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Keys);
    auto loader = MakeLoader(test::EvenShow(2, 1000, 500, c.Keys));
    EXPECT_EQ(loader->WindowMode(), c.Mode);
    EXPECT_EQ(loader->ViewerWindowMode(), c.ViewerMode);
    EXPECT_EQ(loader->Bordered, c.Bordered);
    EXPECT_EQ(loader->Caption, c.Caption);
    EXPECT_EQ(loader->OutputWidth, c.Width);
    EXPECT_EQ(loader->OutputHeight, c.Height);
  }
}

TEST_F(SlideLoaderTest, HandsEveryListToTheEngineQueueAndWaitsForIt) {
  auto loader = MakeLoader(test::EvenShow(10));
  std::vector<TRef<TDrawContainer>> slideList;  // the engine's copy
  std::vector<std::vector<int64_t>> lists;
  std::atomic<int> created{0};
  TThreadEventList engine([&](int32_t code, TRefObject* data) {
    ASSERT_EQ(code, kSlideListMessage);
    auto* list = static_cast<TSlideData*>(data);
    // Containers the engine still held were not freed before it let go.
    for (const auto& held : slideList) EXPECT_GE(held->RefCount(), 1);
    slideList = list->Containers();
    lists.push_back(IndexesOf(slideList));
  });
  loader->SetTarget(&engine);
  loader->SetContainerCreated([&](TDrawContainer& c) {
    EXPECT_TRUE(c.Slide);
    ++created;
  });
  loader->SetOutputSize(1024, 768, false);
  loader->Timing().SetCurrentTime(0);
  loader->Start();
  auto waitFor = [&](const std::vector<int64_t>& wanted) {
    for (int i = 0; i < 5000 && IndexesOf(slideList) != wanted; ++i) {
      engine.Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(IndexesOf(slideList), wanted);
  };
  waitFor({-1, 0, 1});
  EXPECT_EQ(lists, (std::vector<std::vector<int64_t>>{{-1}, {-1, 0}, {-1, 0, 1}}));
  // With the window full it sleeps (a 10 ms pass makes 25 in a quarter second),
  // the same time set again changes nothing, and a new time wakes it.
  bool quiet = false;
  for (int i = 0; i < 40 && !quiet; ++i) {
    size_t passes = loader->LoopPasses();
    loader->Timing().SetCurrentTime(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    quiet = loader->LoopPasses() == passes;
  }
  EXPECT_TRUE(quiet);
  loader->Timing().SetCurrentTime(6200);
  waitFor({5, 6, 7});
  EXPECT_EQ(created.load(), 6);
  // The loader may be blocked in a send right now: stopping keeps the queue moving.
  loader->Timing().SetCurrentTime(3600);
  loader->StopAndWait([&] { engine.Process(); });
  EXPECT_FALSE(loader->Running());
  for (const auto& list : lists) EXPECT_LE(list.size(), 3u);
  EXPECT_EQ(loader->SlideArea().Rect, (TPixelRect{0, 96, 1024, 672}));
}

TEST(SlideData, HoldsAtMostThreeContainers) {
  std::vector<TRef<TDrawContainer>> four(4);
  for (auto& c : four) c = MakeRef<TDrawContainer>();
  EXPECT_THROW(TSlideData{four}, EAssertionFailed);
  four.pop_back();
  EXPECT_EQ(TSlideData(four).Containers().size(), 3u);
}

}  // namespace
}  // namespace viv
