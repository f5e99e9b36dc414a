/*
 * Keeps the filled bytes at the front of a vector whose size is the capacity: writers append at
 * End(), and Drop removes bytes from the front and shifts the rest down.
 */
#include "audio/decoders/local_buffer.h"

#include <algorithm>
#include <cstring>

#include "audio/streams/stream_callbacks.h"
#include "base/exceptions.h"
#include "base/stream.h"

namespace viv {

void TLocalBuffer::Grow(size_t n) { fBytes.resize(fBytes.size() + n); }

void TLocalBuffer::EnsureFree(size_t n) {
  if (Free() < n) Grow(n - Free());
}

size_t TLocalBuffer::ReadFrom(TStream& stream, int64_t endPosition) {
  // ReadFrom never grows the buffer. With no free room it reads nothing, and a read stops at
  // endPosition, so 100 bytes before it with 4096 free reads at most 100.
  if (Free() == 0) return 0;
  std::lock_guard lock(StreamLock());
  int64_t position = stream.GetPosition();
  if (position >= endPosition) return 0;
  size_t count =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Free()), endPosition - position));
  size_t got = stream.Read(End(), count);
  fFilled += got;
  return got;
}

void TLocalBuffer::Append(const TLocalBuffer& other) {
  // Unlike the raw-data Append, this one never grows the buffer, so the room must already be
  // there.
  VIV_ASSERT(Free() >= other.Filled(), "Buffer overrun");
  if (other.Filled() == 0) return;
  std::memcpy(End(), other.Data(), other.Filled());
  fFilled += other.Filled();
}

void TLocalBuffer::Append(const void* data, size_t count) {
  if (count == 0) return;
  EnsureFree(count);
  std::memcpy(End(), data, count);
  fFilled += count;
}

void TLocalBuffer::AppendFill(uint8_t value, size_t count) {
  if (count == 0) return;
  EnsureFree(count);
  std::memset(End(), value, count);
  fFilled += count;
}

void TLocalBuffer::Commit(size_t n) {
  VIV_ASSERT(n <= Free(), "Buffer overrun");
  fFilled += n;
}

void TLocalBuffer::Drop(size_t n) {
  n = std::min(n, fFilled);
  // memmove is needed because the kept bytes overlap their destination; nothing moves when every
  // byte is dropped.
  if (n < fFilled) std::memmove(fBytes.data(), fBytes.data() + n, fFilled - n);
  fFilled -= n;
}

}  // namespace viv
