// The background picture queue: pictures made on its thread and handed back
// by Deliver, and cancelled by their owner's GUID, also when a slide goes.
#include "engine/loading/picture_tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "../model/model_test_support.h"

namespace viv {
namespace {

class PictureTasksTest : public ::testing::Test {
 protected:
  // A task that waits for the gate before it makes its picture.
  TPictureTaskQueue::TMake Gated() {
    return [this]() -> TRef<TPictureStore> {
      fStarted.set_value();
      fGate.wait();
      return MakeRef<test::TTestPicture>(1, 1);
    };
  }
  TPictureTaskQueue::TMake Sized(int32_t width) {
    return [width]() -> TRef<TPictureStore> { return MakeRef<test::TTestPicture>(width, 1); };
  }
  TPictureTaskQueue::TDone Record(const std::string& name) {
    return [this, name](TRef<TPictureStore> picture) {
      fDelivered.push_back(name + ":" + std::to_string(picture ? picture->Width() : 0));
    };
  }
  // Waits until only finished tasks are left, then hands them back.
  void DeliverWhenDone(TBackgroundPictureQueue& queue, size_t finished) {
    for (int i = 0; i < 5000 && (queue.Pending() > finished || queue.Finished() < finished); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(queue.Pending(), finished);
    EXPECT_EQ(queue.Deliver(), finished);
  }

  std::promise<void> fStarted;
  std::promise<void> fOpen;
  std::shared_future<void> fGate = fOpen.get_future().share();
  std::vector<std::string> fDelivered;
};

TEST_F(PictureTasksTest, FinishedPicturesComeBackInOrderExceptThoseOfCancelledOwners) {
  auto queue = MakeRef<TBackgroundPictureQueue>();
  std::future<void> started = fStarted.get_future();
  queue->Add("A", Gated(), Record("a"));
  queue->Add("B", Sized(2), Record("b"));
  queue->Add("A", Sized(3), Record("a2"));
  queue->Add("C", Sized(4), Record("c"));
  started.wait();
  // A runs now and its second task waits: both are cancelled.
  queue->Cancel("A");
  fOpen.set_value();
  DeliverWhenDone(*queue, 2);
  EXPECT_EQ(fDelivered, (std::vector<std::string>{"b:2", "c:4"}));
  queue->Stop();
  queue->Add("D", Sized(5), Record("d"));
  EXPECT_EQ(queue->Pending(), 0u);
}

TEST_F(PictureTasksTest, ASlideThatGoesCancelsTheTasksOfItsObjects) {
  test::TTestShow show;
  show.Open(test::OneSlideProject("object Box1:Box\nGUID=g1\nSize=10,10\nend\n"));
  auto queue = MakeRef<TBackgroundPictureQueue>();
  show.Host().PictureTasks = queue;
  auto slide = MakeRef<TVivSlide>(TRef<TVivSlideHost>(&show.Host()), 0);
  slide->Load(show.Source());
  std::future<void> started = fStarted.get_future();
  queue->Add("other", Gated(), Record("other"));
  queue->Add("g1", Sized(7), Record("box"));
  started.wait();
  slide.Reset();
  fOpen.set_value();
  DeliverWhenDone(*queue, 1);
  EXPECT_EQ(fDelivered, (std::vector<std::string>{"other:1"}));
  show.Host().PictureTasks.Reset();
}

}  // namespace
}  // namespace viv
