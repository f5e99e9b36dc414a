// The extractor's worker: frames decoded ahead into the containers handed
// over, the nearest taken for drawing, leased containers left alone, a clean
// stop while decoding. Run under ThreadSanitizer with the thread suites.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <dirent.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "video/extractor/video_extractor.h"
#include "video/sources/win_video_source.h"
#include "video_fixtures.h"

namespace viv {
namespace {

using test::CentreLuma;
using test::kCounterLumaStep;

TRef<TVivVideoExtractor> MakeExtractor(int containers) {
  auto source = TWinVideoSource::Open(test::OpenVideoFixture("counter.mp4"), "counter.mp4");
  if (!source) return nullptr;
  auto extractor = MakeRef<TVivVideoExtractor>(source);
  for (int i = 0; i < containers; ++i)
    extractor->AddContainer(
        MakeRef<TYUVImage>(test::kCounterWidth, test::kCounterHeight, TYUVImage::TWants::Planes));
  return extractor;
}

TEST(VideoExtractor, DecodesTheWantedFrameAndTheNearestIsDrawn) {
  auto extractor = MakeExtractor(3);
  ASSERT_TRUE(extractor);
  EXPECT_EQ(extractor->ContainerCount(), 3u);
  EXPECT_FALSE(extractor->TakeNearest(0));  // nothing decoded yet
  for (int64_t n : {17, 18, 30, 4, 39}) {
    ASSERT_TRUE(extractor->Prefetch(n, true)) << n;
    auto lease = extractor->TakeNearest(n);
    ASSERT_TRUE(lease) << n;
    EXPECT_EQ(lease.FrameNumber(), n);
    EXPECT_EQ(lease.Image().FrameNumber(), n);
    EXPECT_NEAR(CentreLuma(lease.Image()), n * kCounterLumaStep, 1) << n;
  }
  // Past the end: the last frame.
  ASSERT_TRUE(extractor->Prefetch(100, true));
  EXPECT_EQ(extractor->TakeNearest(100).FrameNumber(), 39);
  // The frame after the wanted one comes without being asked for (a third
  // container is free for it).
  int64_t decoded = extractor->DecodedFrames();
  ASSERT_TRUE(extractor->Prefetch(10, true));
  for (int i = 0; i < 500 && extractor->DecodedFrames() < decoded + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(extractor->TakeNearest(11).FrameNumber(), 11);
  // Frame 10 held, the nearest to 9 is no farther.
  auto lease = extractor->TakeNearest(9);
  EXPECT_LE(std::abs(lease.FrameNumber() - 9), 1);
  EXPECT_NEAR(CentreLuma(lease.Image()), lease.FrameNumber() * kCounterLumaStep, 1);
}

// With more containers the worker decodes on ahead of the wanted frame,
// leaving two containers (for the frame being drawn and the one before the
// wanted one); frames passed make room for the next ones, the farthest back
// first.
TEST(VideoExtractor, DecodesAheadWhileContainersAreFree) {
  auto extractor = MakeExtractor(6);
  ASSERT_TRUE(extractor);
  auto waitForDecoded = [&](int64_t count) {
    for (int i = 0; i < 500 && extractor->DecodedFrames() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return extractor->DecodedFrames();
  };
  struct TStep {
    int64_t Wanted;
    int64_t Decoded;      // in all, once the worker is done
    int64_t First, Last;  // the frames held then
  } steps[] = {
      {10, 4, 10, 13},  // 10 and three ahead
      {12, 6, 11, 15},  // two containers were free: 14 and 15; 11 stays
      {37, 9, 37, 39},  // the last frame is the end; 10, 11, 12 made room
  };
  for (const TStep& step : steps) {
    ASSERT_TRUE(extractor->Prefetch(step.Wanted, true)) << step.Wanted;
    EXPECT_EQ(waitForDecoded(step.Decoded), step.Decoded) << step.Wanted;
    for (int64_t n = step.First; n <= step.Last; ++n) {
      auto lease = extractor->TakeNearest(n);
      EXPECT_EQ(lease.FrameNumber(), n) << step.Wanted;
      EXPECT_NEAR(CentreLuma(lease.Image()), n * kCounterLumaStep, 1) << n;
    }
  }
  // Nothing more to do: no container holds a frame that is not needed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(extractor->DecodedFrames(), 9);
}

TEST(VideoExtractor, LeasedContainersAreNotWrittenInto) {
  auto extractor = MakeExtractor(1);
  ASSERT_TRUE(extractor);
  ASSERT_TRUE(extractor->Prefetch(5, true));
  auto lease = extractor->TakeNearest(5);
  ASSERT_EQ(lease.FrameNumber(), 5);
  // The only container is leased: waiting for another frame gives up at once.
  EXPECT_FALSE(extractor->Prefetch(9, true));
  EXPECT_NEAR(CentreLuma(lease.Image()), 5 * kCounterLumaStep, 1);
  lease.Release();
  EXPECT_FALSE(lease);
  ASSERT_TRUE(extractor->Prefetch(9, true));
  EXPECT_EQ(extractor->TakeNearest(0).FrameNumber(), 9);
}

TEST(VideoExtractor, TakesOnlyContainersOfItsSizeUpToItsLimit) {
  auto extractor = MakeExtractor(0);
  ASSERT_TRUE(extractor);
  EXPECT_FALSE(extractor->AddContainer(MakeRef<TYUVImage>(32, 48, TYUVImage::TWants::Planes)));
  EXPECT_FALSE(extractor->AddContainer(nullptr));
  auto image = MakeRef<TYUVImage>(64, 48, TYUVImage::TWants::Planes);
  EXPECT_TRUE(extractor->AddContainer(image));
  EXPECT_FALSE(extractor->AddContainer(image));  // once only
  for (size_t i = 1; i < TVivVideoExtractor::kMaxContainers; ++i)
    EXPECT_TRUE(extractor->AddContainer(MakeRef<TYUVImage>(64, 48, TYUVImage::TWants::Planes)));
  EXPECT_FALSE(extractor->AddContainer(MakeRef<TYUVImage>(64, 48, TYUVImage::TWants::Planes)));
  extractor->RemoveContainer(*image);
  EXPECT_EQ(extractor->ContainerCount(), TVivVideoExtractor::kMaxContainers - 1);
  // Without containers nothing can come.
  auto empty = MakeExtractor(0);
  EXPECT_FALSE(empty->Prefetch(3, true));
}

// Niceness of our threads, from /proc.
std::vector<int> ThreadNiceness() {
  std::vector<int> values;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return values;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; niceness is field 19.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i)
      if (i == 19) values.push_back(std::stoi(field));
  }
  closedir(tasks);
  return values;
}

TEST(VideoExtractor, TheWorkerRunsOneStepBelowItsMaker) {
  int own = getpriority(PRIO_PROCESS, 0);
  auto extractor = MakeExtractor(1);
  ASSERT_TRUE(extractor);
  // Once a frame came, the worker has set its priority.
  ASSERT_TRUE(extractor->Prefetch(0, true));
  std::vector<int> niceness = ThreadNiceness();
  EXPECT_NE(std::find(niceness.begin(), niceness.end(), own + 1), niceness.end());
}

// Drawing threads take frames while the wanted frame moves on and back; each
// lease shows the frame it says, and the extractor stops while decoding.
TEST(VideoExtractor, DrawersAndTheWorkerShareTheContainers) {
  auto extractor = MakeExtractor(4);
  ASSERT_TRUE(extractor);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0}, drawn{0};
  auto drawer = [&] {
    while (!done.load()) {
      auto lease = extractor->TakeNearest(20);
      if (!lease) continue;
      if (std::abs(CentreLuma(lease.Image()) - lease.FrameNumber() * kCounterLumaStep) > 1) ++wrong;
      ++drawn;
    }
  };
  std::thread first(drawer), second(drawer);
  for (int round = 0; round < 3; ++round) {
    for (int64_t n = 0; n < test::kCounterFrames; n += 3) extractor->Prefetch(n, round == 1);
    for (int64_t n = test::kCounterFrames - 1; n >= 0; n -= 7) extractor->Prefetch(n, true);
  }
  // Stops with the worker busy on a frame nobody waits for.
  extractor->Prefetch(33);
  extractor->Stop();
  EXPECT_FALSE(extractor->Prefetch(2, true) && extractor->TakeNearest(2).FrameNumber() != 2);
  done = true;
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(drawn.load(), 0);
}

}  // namespace
}  // namespace viv
