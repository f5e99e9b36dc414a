// The show clock shared by the engine (which writes it) and the slide loader
// and every slide (which read it), without a lock.
#pragma once

#include <atomic>

#include "base/ref_object.h"
#include "base/thread_event_list.h"

namespace viv {

// How slides and objects read "now".
class TCurrentTiming {
 public:
  virtual ~TCurrentTiming() = default;
  virtual double CurrentTime() const = 0;
};

class TTiming : public TRefObject, public TCurrentTiming {
 public:
  // A reader on another thread must never see half of a 64-bit write.
  static_assert(std::atomic<double>::is_always_lock_free);

  double CurrentTime() const override { return fCurrent.load(std::memory_order_acquire); }
  // A new time wakes the queue watching it (the slide loader waits for the
  // clock to move while its slides are all made).
  void SetCurrentTime(double time) {
    if (fCurrent.exchange(time, std::memory_order_acq_rel) == time) return;
    if (TThreadEventList* watcher = fWatcher.load(std::memory_order_acquire)) watcher->WakeUp();
  }
  void SetWatcher(TThreadEventList* watcher) { fWatcher.store(watcher, std::memory_order_release); }
  double DrawTime() const { return fDraw.load(std::memory_order_acquire); }
  void SetDrawTime(double time) { fDraw.store(time, std::memory_order_release); }

 private:
  std::atomic<double> fCurrent{0};
  std::atomic<double> fDraw{0};
  std::atomic<TThreadEventList*> fWatcher{nullptr};
};

}  // namespace viv
