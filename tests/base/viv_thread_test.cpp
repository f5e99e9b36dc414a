// Threads with message queues: posting and sending, closing with a blocked
// sender, the loop's start and stop handlers, and errors in handlers.
#include "base/viv_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/exceptions.h"

namespace viv {
namespace {

class TText : public TRefObject {
 public:
  explicit TText(std::string text) : Text(std::move(text)) {}
  std::string Text;
};

TEST(ThreadEventList, ProcessHandsMessagesOverInArrivalOrderAndDropsHandlerErrors) {
  std::vector<std::string> seen;
  TThreadEventList events([&](int32_t code, TRefObject* data) {
    if (code == 7) throw std::runtime_error("broken");
    seen.push_back(std::to_string(code) + ":" + (data ? static_cast<TText*>(data)->Text : "-"));
  });
  EXPECT_TRUE(events.Post(1, MakeRef<TText>("a")));
  EXPECT_TRUE(events.Post(7));
  EXPECT_TRUE(events.Post(2));
  EXPECT_EQ(events.Process(), 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:a", "2:-"}));
  events.Close();
  EXPECT_TRUE(events.Closed());
  EXPECT_FALSE(events.Post(3));
  EXPECT_EQ(events.Process(), 0u);
}

TEST(ThreadEventList, SendWaitsUntilTheOwnerHasHandledTheMessage) {
  std::atomic<bool> handled{false};
  TThreadEventList events([&](int32_t, TRefObject*) { handled = true; });
  std::atomic<bool> returned{false};
  bool result = false;
  std::thread sender([&] {
    result = events.Send(101, MakeRef<TText>("list"));
    // The owner has run the handler before the sender goes on.
    EXPECT_TRUE(handled.load());
    returned = true;
  });
  while (events.Pending() == 0) std::this_thread::yield();
  EXPECT_FALSE(returned.load());
  events.Process();
  sender.join();
  EXPECT_TRUE(result);
}

TEST(ThreadEventList, ClosingReleasesABlockedSenderWithoutRunningItsMessage) {
  int handled = 0;
  TThreadEventList events([&](int32_t, TRefObject*) { ++handled; });
  bool result = true;
  std::thread sender([&] { result = events.Send(101); });
  while (events.Pending() == 0) std::this_thread::yield();
  events.Close();
  sender.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(events.Process(), 0u);
  EXPECT_EQ(handled, 0);
}

// What ends an owner's wait for work, from another thread; none of them may be
// missed when it comes before the owner starts waiting.
TEST(ThreadEventList, AnOwnerWaitingForWorkWakesForMessagesWakeUpsAndClosing) {
  struct TCase {
    const char* Name;
    std::function<void(TThreadEventList&)> Wake;
  };
  const TCase cases[] = {
      {"post", [](TThreadEventList& events) { events.Post(1); }},
      {"send", [](TThreadEventList& events) { events.Send(1); }},
      {"wake up", [](TThreadEventList& events) { events.WakeUp(); }},
      {"close", [](TThreadEventList& events) { events.Close(); }},
  };
  // Far beyond any test's run: a wait that times out fails the case.
  constexpr auto kForever = std::chrono::hours(1);
  for (const TCase& c : cases) {
    for (bool before : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (before ? ", before the wait" : ", during the wait"));
      TThreadEventList events([](int32_t, TRefObject*) {});
      std::atomic<bool> woken{false};
      std::thread waker;
      if (before) {
        // A send blocks until handled: only a post, a wake-up or a close can come first.
        if (std::string(c.Name) == "send") continue;
        c.Wake(events);
        woken = events.WaitForWork(kForever);
      } else {
        waker = std::thread([&] { c.Wake(events); });
        woken = events.WaitForWork(kForever);
        events.Process();
        waker.join();
      }
      EXPECT_TRUE(woken.load());
    }
  }
}

TEST(ThreadEventList, AWaitWithNothingToDoEndsAtItsLimitAndAWakeUpCountsOnce) {
  TThreadEventList events([](int32_t, TRefObject*) {});
  EXPECT_FALSE(events.WaitForWork(std::chrono::milliseconds(1)));
  events.WakeUp();
  EXPECT_TRUE(events.WaitForWork(std::chrono::hours(1)));
  EXPECT_FALSE(events.WaitForWork(std::chrono::milliseconds(1)));
}

// Counts passes; records the order of its handlers; fails on request.
class TCountingThread : public TVivThread {
 public:
  std::atomic<int> Passes{0};
  std::atomic<bool> FailInLoop{false};
  std::atomic<bool> StartSeen{false}, StopSeen{false};
  std::vector<int32_t> Codes;  // thread only until joined

 protected:
  void OnStart() override { StartSeen = true; }
  void OnStop() override { StopSeen = true; }
  void LoopBody() override {
    Events().Process();
    ++Passes;
    if (FailInLoop) throw std::runtime_error("pass failed");
    Pause(std::chrono::milliseconds(1));
  }
  void HandleMessage(int32_t code, TRefObject* data) override {
    if (code == 99) TVivThread::HandleMessage(code, data);  // unknown: an assertion
    Codes.push_back(code);
  }
};

TEST(VivThread, RunsTheLoopUntilStoppedThenItsStopHandler) {
  auto thread = MakeRef<TCountingThread>();
  EXPECT_FALSE(thread->Running());
  thread->Start();
  EXPECT_TRUE(thread->Running());
  EXPECT_TRUE(thread->Events().Send(99));  // the assertion is dropped by the queue
  EXPECT_TRUE(thread->Events().Send(5));
  thread->StopAndWait();
  EXPECT_FALSE(thread->Running());
  EXPECT_TRUE(thread->StartSeen.load());
  EXPECT_TRUE(thread->StopSeen.load());
  EXPECT_GE(thread->Passes.load(), 1);
  EXPECT_EQ(thread->Codes, (std::vector<int32_t>{5}));
  // Terminating closed the queue.
  EXPECT_FALSE(thread->Events().Post(5));
}

TEST(VivThread, AnErrorEscapingAPassEndsTheThreadWithoutItsStopHandler) {
  auto thread = MakeRef<TCountingThread>();
  thread->FailInLoop = true;
  thread->Start();
  while (thread->Running()) std::this_thread::yield();
  EXPECT_EQ(thread->Passes.load(), 1);
  EXPECT_FALSE(thread->StopSeen.load());
  thread->StopAndWait();
}

// Sends to another thread's queue from inside its loop, like the slide loader.
class TSendingThread : public TVivThread {
 public:
  explicit TSendingThread(TThreadEventList& target) : fTarget(target) {}

 protected:
  void LoopBody() override {
    fTarget.Send(101);
    Pause(std::chrono::milliseconds(1));
  }

 private:
  TThreadEventList& fTarget;
};

TEST(VivThread, StoppingASenderBlockedOnTheCallersQueueKeepsThatQueueMoving) {
  int handled = 0;
  TThreadEventList own([&](int32_t, TRefObject*) { ++handled; });
  auto thread = MakeRef<TSendingThread>(own);
  thread->Start();
  while (own.Pending() == 0) std::this_thread::yield();
  thread->StopAndWait([&] { own.Process(); });
  EXPECT_FALSE(thread->Running());
  EXPECT_GE(handled, 1);
}

}  // namespace
}  // namespace viv
