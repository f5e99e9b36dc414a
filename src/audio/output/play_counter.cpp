/*
 * Keeps a voice's hand-over totals under one mutex, so the device thread's Advance does not race
 * with reads from other threads.
 */
#include "audio/output/play_counter.h"

#include <algorithm>
#include <chrono>

namespace viv {

double SystemMs() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

void TPlayCounter::Advance(uint64_t total, double nowMs) {
  std::lock_guard lock(fLock);
  fBefore = fAfter;
  // Taking the max keeps the total from going back if a smaller total comes in.
  fAfter = std::max(total, fAfter);
  fTime = nowMs;
}

uint64_t TPlayCounter::Taken() const {
  std::lock_guard lock(fLock);
  return fAfter;
}

double TPlayCounter::HeardBytes(double nowMs, double bytesPerMs) const {
  std::lock_guard lock(fLock);
  if (fAfter == 0) return 0;
  double moved = std::max(nowMs - fTime, 0.0) * bytesPerMs;
  // For example, with 1000 bytes before, 1800 after and 5 ms passed at 88.2 bytes/ms, the result
  // is 1000 + 441 = 1441, still under 1800.
  return std::min(double(fBefore) + moved, double(fAfter));
}

void TPlayCounter::Reset() {
  std::lock_guard lock(fLock);
  fBefore = fAfter = 0;
  fTime = 0;
}

}  // namespace viv
