/*
 * Shows the inner stream from byte fShift on as a stream of its own: a read first moves the inner
 * position past the hidden bytes, a seek is kept from landing in them and returns a position
 * counted from them, and the size leaves them out.
 */
#include "audio/streams/mp3_shift_stream.h"

#include <algorithm>

namespace viv {

TMp3ShiftStream::TMp3ShiftStream(TRef<TStream> inner, int64_t shift)
    : fInner(std::move(inner)), fShift(std::max<int64_t>(shift, 0)) {}

size_t TMp3ShiftStream::Read(void* buffer, size_t count) {
  // The inner stream may sit before the hidden bytes after someone else moved it.
  if (fInner->GetPosition() < fShift) fInner->SetPosition(fShift);
  return fInner->Read(buffer, count);
}

size_t TMp3ShiftStream::Write(const void*, size_t) { VIV_FAIL("Write to read-only stream"); }

int64_t TMp3ShiftStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = fShift;
  switch (origin) {
    case TSeekOrigin::Begin: target = SeekTarget(fShift, offset); break;
    case TSeekOrigin::Current: target = SeekTarget(fInner->GetPosition(), offset); break;
    case TSeekOrigin::End: target = SeekTarget(fInner->GetSize(), offset); break;
  }
  // A target before the view lands on fShift, so the caller gets back 0 and never a hidden byte.
  target = std::max(target, fShift);
  return fInner->Seek(target, TSeekOrigin::Begin) - fShift;
}

// An inner stream shorter than fShift gives 0, not a negative size.
int64_t TMp3ShiftStream::GetSize() { return std::max<int64_t>(fInner->GetSize() - fShift, 0); }

}  // namespace viv
