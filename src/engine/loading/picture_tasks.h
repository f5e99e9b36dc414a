// The background picture queue: pictures (shadows) made on a thread of their
// own and handed back on the thread that draws, unless their object went
// first.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/viv_thread.h"
#include "model/slide_host.h"

namespace viv {

class TBackgroundPictureQueue : public TPictureTaskQueue {
 public:
  // Tasks waiting at most; more are refused (their done callback never runs).
  static constexpr size_t kMaxPending = 4096;

  TBackgroundPictureQueue();

  void Add(std::string ownerGuid, TMake make, TDone done) override;
  void Cancel(std::string_view ownerGuid) override;
  // On the drawing thread: runs the done callbacks of finished tasks whose
  // owner is still there; returns how many.
  size_t Deliver();
  // Tasks not yet handed back (waiting, running or finished), and the finished ones.
  size_t Pending() const;
  size_t Finished() const;
  // Ends the worker; tasks still waiting are dropped.
  void Stop();

 protected:
  void Cleanup() override;

 private:
  struct TTask {
    std::string Owner;
    TMake Make;
    TDone Done;
    TRef<TPictureStore> Picture;
  };
  class TWorker : public TVivThread {
   public:
    explicit TWorker(TBackgroundPictureQueue& queue) : fQueue(queue) {}

   protected:
    void LoopBody() override;

   private:
    TBackgroundPictureQueue& fQueue;
  };
  friend class TWorker;
  // Worker: one task taken, made and filed as finished; false when none waited.
  bool RunOne();

  mutable std::recursive_mutex fLock;  // held while done callbacks run
  std::deque<TTask> fWaiting;
  std::vector<TTask> fFinished;
  std::string fRunningOwner;
  bool fRunningCancelled = false;
  TRef<TWorker> fWorker;
};

}  // namespace viv
