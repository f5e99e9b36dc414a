/*
 * Runs picture-making tasks on one worker thread. Add queues a task, and the worker's RunOne makes
 * its picture outside the lock and files it as finished. Deliver then hands the finished pictures
 * to their callbacks. Cancel drops an owner's queued and finished tasks and marks its running task
 * to be discarded.
 */
#include "engine/loading/picture_tasks.h"

#include <algorithm>

#include "base/log.h"

namespace viv {
namespace {

// A new task wakes the worker: without one it sleeps.
constexpr auto kIdleWait = std::chrono::hours(1);

}  // namespace

TBackgroundPictureQueue::TBackgroundPictureQueue() {
  fWorker = MakeRef<TWorker>(*this);
  fWorker->Start();
}

void TBackgroundPictureQueue::Cleanup() {
  Stop();
  TPictureTaskQueue::Cleanup();
}

void TBackgroundPictureQueue::Stop() {
  if (fWorker) fWorker->StopAndWait();
  std::lock_guard guard(fLock);
  fWaiting.clear();
  fFinished.clear();
}

void TBackgroundPictureQueue::Add(std::string ownerGuid, TMake make, TDone done) {
  std::lock_guard guard(fLock);
  // When the queue is full, or the worker is gone or stopped, the task is dropped and its callback
  // never runs.
  if (fWaiting.size() >= kMaxPending || !fWorker || fWorker->Terminated()) return;
  fWaiting.push_back({std::move(ownerGuid), std::move(make), std::move(done), nullptr});
  fWorker->Events().WakeUp();
}

void TBackgroundPictureQueue::Cancel(std::string_view ownerGuid) {
  std::lock_guard guard(fLock);
  auto mine = [&](const TTask& task) { return task.Owner == ownerGuid; };
  fWaiting.erase(std::remove_if(fWaiting.begin(), fWaiting.end(), mine), fWaiting.end());
  fFinished.erase(std::remove_if(fFinished.begin(), fFinished.end(), mine), fFinished.end());
  // A running task cannot be interrupted; the flag makes RunOne discard its picture once it
  // returns.
  if (!fRunningOwner.empty() && fRunningOwner == ownerGuid) fRunningCancelled = true;
}

size_t TBackgroundPictureQueue::Pending() const {
  std::lock_guard guard(fLock);
  // A running task counts as one, so 2 waiting, 1 finished and one running give 4.
  return fWaiting.size() + fFinished.size() + (fRunningOwner.empty() ? 0 : 1);
}

size_t TBackgroundPictureQueue::Finished() const {
  std::lock_guard guard(fLock);
  return fFinished.size();
}

bool TBackgroundPictureQueue::RunOne() {
  TTask task;
  {
    std::lock_guard guard(fLock);
    if (fWaiting.empty()) return false;
    task = std::move(fWaiting.front());
    fWaiting.pop_front();
    fRunningOwner = task.Owner;
    fRunningCancelled = false;
  }
  // Made without the lock, so a slow picture does not block Add, Cancel or Deliver. A throw leaves
  // Picture null, and the task still reaches its callback.
  try {
    if (task.Make) task.Picture = task.Make();
  } catch (const std::exception& error) {
    LogLine(std::string("Background picture not made: ") + error.what());
  }
  std::lock_guard guard(fLock);
  if (!fRunningCancelled) fFinished.push_back(std::move(task));
  fRunningOwner.clear();
  fRunningCancelled = false;
  return true;
}

size_t TBackgroundPictureQueue::Deliver() {
  // The lock stays held while the callbacks run, so an owner going away on
  // another thread waits in Cancel until its callback is done.
  std::lock_guard guard(fLock);
  std::vector<TTask> finished = std::move(fFinished);
  fFinished.clear();
  for (TTask& task : finished)
    if (task.Done) task.Done(std::move(task.Picture));
  return finished.size();
}

void TBackgroundPictureQueue::TWorker::LoopBody() {
  // With no task, the worker sleeps until Add wakes it; otherwise the next loop takes the next
  // task at once.
  if (!fQueue.RunOne()) Pause(kIdleWait);
}

}  // namespace viv
