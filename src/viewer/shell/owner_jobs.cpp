/*
 * Hands a job from any thread to the window's thread inside an SDL user event. Run pushes the
 * event and waits for it, Handle runs the job when the window's thread meets that event, and Close
 * refuses new jobs and frees the events still queued. Each job's state, kept under its own mutex,
 * settles whether the window runs it or the asker gives it up.
 */
#include "viewer/shell/owner_jobs.h"

#include <chrono>

namespace viv {
namespace {
// Close does not wake waiting askers, so each asker checks fOpen again this often.
constexpr auto kCheckInterval = std::chrono::milliseconds(10);
}  // namespace

TOwnerJobs::TOwnerJobs() : fEvent(SDL_RegisterEvents(1)) {}

TOwnerJobs::~TOwnerJobs() { Close(); }

bool TOwnerJobs::Run(const std::function<void()>& job) {
  // SDL_RegisterEvents returns (Uint32)-1 when it has no event numbers left, and then no job can
  // be carried.
  if (!fOpen.load() || fEvent == static_cast<uint32_t>(-1)) return false;
  auto shared = std::make_shared<TJob>();
  shared->Work = job;
  SDL_Event event{};
  event.type = fEvent;
  // The event holds a reference of its own until the window's thread takes it.
  event.user.data1 = new std::shared_ptr<TJob>(shared);
  if (SDL_PushEvent(&event) != 1) {
    delete static_cast<std::shared_ptr<TJob>*>(event.user.data1);
    return false;
  }
  std::unique_lock lock(shared->Lock);
  while (shared->Now != TJob::Done) {
    // The asker cancels only a job that has not started; a Running job is waited out, so Run
    // returns after the work has ended or when it never began.
    if (!fOpen.load() && shared->Now == TJob::Waiting) {
      shared->Now = TJob::Cancelled;
      return false;
    }
    shared->Signal.wait_for(lock, kCheckInterval);
  }
  return true;
}

bool TOwnerJobs::Handle(const SDL_Event& event) {
  if (event.type != fEvent) return false;
  // Taking the heap-held shared_ptr here frees it on every return path.
  std::unique_ptr<std::shared_ptr<TJob>> held(
      static_cast<std::shared_ptr<TJob>*>(event.user.data1));
  TJob& job = **held;
  {
    std::lock_guard lock(job.Lock);
    // A job its asker cancelled is dropped without running, yet the event still counts as handled.
    if (job.Now != TJob::Waiting) return true;
    job.Now = TJob::Running;
  }
  job.Work();
  std::lock_guard lock(job.Lock);
  job.Now = TJob::Done;
  job.Signal.notify_all();
  return true;
}

void TOwnerJobs::Close() {
  fOpen.store(false);
  if (fEvent == static_cast<uint32_t>(-1)) return;
  // Jobs still queued are let go of; their askers see the closed window.
  SDL_Event events[16];
  int count;
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, fEvent, fEvent)) > 0)
    for (int i = 0; i < count; ++i)
      delete static_cast<std::shared_ptr<TJob>*>(events[i].user.data1);
}

}  // namespace viv
