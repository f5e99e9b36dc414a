// The show clock shared by the engine (which writes it) and the slide loader
// and every slide (which read it), without a lock.
#pragma once

#include <atomic>

#include "base/ref_object.h"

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
  void SetCurrentTime(double time) { fCurrent.store(time, std::memory_order_release); }
  double DrawTime() const { return fDraw.load(std::memory_order_acquire); }
  void SetDrawTime(double time) { fDraw.store(time, std::memory_order_release); }

 private:
  std::atomic<double> fCurrent{0};
  std::atomic<double> fDraw{0};
};

}  // namespace viv
