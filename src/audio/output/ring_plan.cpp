/*
 * Ring arithmetic on 64-bit totals. They are reduced modulo the ring size only in RingRegion,
 * which both plans end with, so callers never handle wrapped offsets.
 */
#include "audio/output/ring_plan.h"

#include <algorithm>

namespace viv {

TRingRegion RingRegion(size_t ringSize, uint64_t start, size_t bytes) {
  TRingRegion region;
  region.Start = start;
  if (bytes == 0 || ringSize == 0) return region;
  // With size 1000, start 2900 and 300 bytes, the offset is 900 and the parts are {900, 100} and
  // {0, 200}.
  size_t offset = size_t(start % ringSize);
  size_t first = std::min(bytes, ringSize - offset);
  region.Parts[0] = {offset, first};
  region.Count = 1;
  if (first < bytes) {
    region.Parts[1] = {0, bytes - first};
    region.Count = 2;
  }
  return region;
}

TRingShape MakeRingShape(size_t bytesPerSecond, size_t frameBytes) {
  constexpr size_t RingSeconds = 2;
  TRingShape shape;
  // A zero frame size is taken as 1, so the divisions below stay defined, and every size is
  // rounded down to whole frames.
  shape.FrameBytes = std::max<size_t>(frameBytes, 1);
  shape.Size = RingSeconds * bytesPerSecond / shape.FrameBytes * shape.FrameBytes;
  shape.MaxRefill = shape.Size / 2 / shape.FrameBytes * shape.FrameBytes;
  return shape;
}

size_t PrefillBytes(const TRingShape& shape) {
  return shape.Size / 4 * 3 / shape.FrameBytes * shape.FrameBytes;
}

TRingRegion PlanRefill(const TRingShape& shape, uint64_t written, uint64_t consumed) {
  // After an underrun, consumed has passed written. The refill then starts at consumed with the
  // whole ring free, capped at MaxRefill.
  uint64_t start = std::max(written, consumed);
  uint64_t queued = start - consumed;
  uint64_t free = shape.Size > queued ? shape.Size - queued : 0;
  size_t bytes = size_t(std::min<uint64_t>(free, shape.MaxRefill));
  bytes = bytes / shape.FrameBytes * shape.FrameBytes;
  return RingRegion(shape.Size, start, bytes);
}

TRingRegion PlanStopFade(const TRingShape& shape, uint64_t written, uint64_t consumed,
                         size_t leadBytes) {
  uint64_t from = consumed + leadBytes / shape.FrameBytes * shape.FrameBytes;
  if (from >= written) return RingRegion(shape.Size, written, 0);
  return RingRegion(shape.Size, from, size_t(written - from));
}

}  // namespace viv
