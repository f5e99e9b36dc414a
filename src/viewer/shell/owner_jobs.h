// Jobs that other threads need done on the window's thread (making the GL
// context of the window), carried by SDL events. The asking thread waits,
// but never for a window that is closing.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace viv {

class TOwnerJobs {
 public:
  TOwnerJobs();
  ~TOwnerJobs();
  TOwnerJobs(const TOwnerJobs&) = delete;
  TOwnerJobs& operator=(const TOwnerJobs&) = delete;

  // Any thread: has the job run on the window's thread and returns when it
  // ran; false when the window no longer takes jobs.
  bool Run(const std::function<void()>& job);
  // The window's thread: whether the event is a job (then it has run).
  bool Handle(const SDL_Event& event);
  // The window's thread: refuses new jobs and lets go of waiting ones.
  void Close();

 private:
  struct TJob {
    enum State { Waiting, Running, Done, Cancelled };
    std::function<void()> Work;
    std::mutex Lock;
    std::condition_variable Signal;
    State Now = Waiting;
  };

  uint32_t fEvent = 0;
  std::atomic<bool> fOpen{true};
};

}  // namespace viv
