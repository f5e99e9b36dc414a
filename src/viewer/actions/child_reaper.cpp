#include "viewer/actions/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"

namespace viv {
namespace {

// Without pidfds (old kernels, filtered system calls) ended children are
// looked for this often.
constexpr int kPollWithoutPidFdMs = 100;

// The C library's own declaration lacks C linkage in C++ (glibc 2.36).
int PidFdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

TChildReaper::TChildReaper() {
  fWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fWakeFd < 0) LogLine(std::string("Child reaper without wake-up: ") + std::strerror(errno));
}

TChildReaper::~TChildReaper() {
  for (const TChild& child : fChildren)
    if (child.PidFd >= 0) ::close(child.PidFd);
  for (const TChild& child : fArrived)
    if (child.PidFd >= 0) ::close(child.PidFd);
  if (fWakeFd >= 0) ::close(fWakeFd);
}

void TChildReaper::Cleanup() {
  StopAndWait([this] { Wake(); });
  TVivThread::Cleanup();
}

TChildReaper::TEnded TChildReaper::Watch(pid_t pid) {
  TChild child;
  child.Pid = pid;
  // The pid cannot be reused before it is reaped, and only this thread reaps
  // it. The descriptor is closed on exec.
  child.PidFd = PidFdOpen(pid);
  child.Ended = std::make_shared<std::atomic<bool>>(false);
  TEnded ended = child.Ended;
  {
    std::lock_guard guard(fLock);
    fArrived.push_back(std::move(child));
    fWatched.fetch_add(1);
    Start();
  }
  Wake();
  return ended;
}

void TChildReaper::Wake() {
  if (fWakeFd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(fWakeFd, &one, sizeof one);
}

bool TChildReaper::Reaped(const TChild& child) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(child.Pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // ECHILD: someone reaped it after all; it is gone either way.
  return result == child.Pid || (result < 0 && errno == ECHILD);
}

void TChildReaper::LoopBody() {
  {
    std::lock_guard guard(fLock);
    for (TChild& child : fArrived) fChildren.push_back(std::move(child));
    fArrived.clear();
  }
  std::vector<pollfd> waits;
  waits.push_back({fWakeFd, POLLIN, 0});
  bool polling = fWakeFd < 0;
  for (const TChild& child : fChildren) {
    waits.push_back({child.PidFd, POLLIN, 0});
    polling = polling || child.PidFd < 0;
  }
  // poll passes over negative descriptors.
  int ready = ::poll(waits.data(), waits.size(), polling ? kPollWithoutPidFdMs : -1);
  if (ready < 0 && errno != EINTR) {
    LogLine(std::string("Child reaper: ") + std::strerror(errno));
    Pause(std::chrono::milliseconds(kPollWithoutPidFdMs));
  }
  if (fWakeFd >= 0 && (waits[0].revents & POLLIN)) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(fWakeFd, &count, sizeof count);
  }
  size_t kept = 0;
  for (size_t i = 0; i < fChildren.size(); ++i) {
    TChild& child = fChildren[i];
    bool signalled = child.PidFd < 0 || waits[i + 1].revents != 0;
    if (signalled && Reaped(child)) {
      if (child.PidFd >= 0) ::close(child.PidFd);
      child.Ended->store(true);
      fWatched.fetch_sub(1);
      continue;
    }
    if (kept != i) fChildren[kept] = std::move(child);
    ++kept;
  }
  fChildren.resize(kept);
}

TChildReaper& ChildReaper() {
  static TRef<TChildReaper> reaper = MakeRef<TChildReaper>();
  return *reaper;
}

}  // namespace viv
