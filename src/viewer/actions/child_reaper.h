// Waits for the programs the player starts, all of them on one thread.
//
// Each child is watched through its pidfd and reaped by its own process id, so
// no thread waits for a single child and no wait takes the exit status of a
// process that another part of the player waits for.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/viv_thread.h"

namespace viv {

class TChildReaper : public TVivThread {
 public:
  // Turns true once the child has ended and was reaped.
  using TEnded = std::shared_ptr<const std::atomic<bool>>;

  TChildReaper();
  ~TChildReaper() override;

  // Takes a child this process started; it is reaped when it ends. Starts the
  // thread on first use.
  TEnded Watch(pid_t pid);
  // Children taken and not yet reaped.
  size_t Watched() const { return fWatched.load(); }

 protected:
  // Stops the thread; children still running are left to the system.
  void Cleanup() override;
  void LoopBody() override;

 private:
  struct TChild {
    pid_t Pid = 0;
    int PidFd = -1;  // -1: no pidfd here; polled instead
    std::shared_ptr<std::atomic<bool>> Ended;
  };
  void Wake();
  // On the thread: true when the child has ended and was reaped.
  static bool Reaped(const TChild& child);

  int fWakeFd = -1;
  std::mutex fLock;
  std::vector<TChild> fArrived;   // under fLock, until the thread takes them
  std::vector<TChild> fChildren;  // the thread's own
  std::atomic<size_t> fWatched{0};
};

// The player's one reaper.
TChildReaper& ChildReaper();

}  // namespace viv
