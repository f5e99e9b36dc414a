// How far a voice has got on the device, and the millisecond clock it is measured
// against.
#pragma once

#include <cstdint>
#include <mutex>

namespace viv {

// Milliseconds of a steady clock (never set back) since its first use.
double SystemMs();

// Bytes a voice has handed to the device and when the last hand-over happened, so
// that the heard position can be read between two device callbacks: it moves on with
// the clock from the start of the last piece and stops at the piece's end.
class TPlayCounter {
 public:
  // Device thread: the total handed over so far, now.
  void Advance(uint64_t total, double nowMs);
  uint64_t Taken() const;
  // Bytes heard at nowMs, for a voice playing bytesPerMs.
  double HeardBytes(double nowMs, double bytesPerMs) const;
  void Reset();

 private:
  mutable std::mutex fLock;
  uint64_t fBefore = 0;  // total before the last piece
  uint64_t fAfter = 0;   // total after it
  double fTime = 0;      // when the last piece was taken
};

}  // namespace viv
