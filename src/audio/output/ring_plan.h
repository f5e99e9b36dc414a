// Where a refill or a stop fade goes in a ring. Positions are counted as totals
// since the ring started (they never wrap), so "full" and "empty" are never confused;
// a region is cut in two where it crosses the end of the ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace viv {

struct TRingPart {
  size_t Offset = 0;  // inside the ring
  size_t Bytes = 0;
  friend bool operator==(const TRingPart&, const TRingPart&) = default;
};

struct TRingRegion {
  uint64_t Start = 0;  // total position of the first byte
  std::array<TRingPart, 2> Parts{};
  size_t Count = 0;  // parts in use
  size_t Bytes() const { return Parts[0].Bytes + Parts[1].Bytes; }
};

// A region of bytes starting at total position start, cut at the ring's end.
TRingRegion RingRegion(size_t ringSize, uint64_t start, size_t bytes);

struct TRingShape {
  size_t Size = 0;       // bytes in the ring, a whole number of frames
  size_t FrameBytes = 0;
  size_t MaxRefill = 0;  // half the ring in whole frames
};

TRingShape MakeRingShape(size_t bytesPerSecond, size_t frameBytes);

// Three quarters of the ring, in whole frames.
size_t PrefillBytes(const TRingShape& shape);

// The next refill: free space from the written end up to what the device has not
// taken yet, at most MaxRefill, in whole frames. A device that overtook the written
// end (an underrun) has played stale data; writing resumes where it plays now.
TRingRegion PlanRefill(const TRingShape& shape, uint64_t written, uint64_t consumed);

// The written data that a stop fades out: from lead bytes (25 ms and what the device
// may take before the write lands) ahead of what it has taken up to the written end.
// Empty when less than that is queued.
TRingRegion PlanStopFade(const TRingShape& shape, uint64_t written, uint64_t consumed,
                         size_t leadBytes);

}  // namespace viv
