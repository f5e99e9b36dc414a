/*
 * Adapts TStream to the table of plain functions that decoders take. Each entry casts its void*
 * back to a TStream, runs under the shared stream lock and turns an EStreamError into -1. The
 * 32-bit read and seek widen their arguments and call the 64-bit ones.
 */
#include "audio/streams/stream_callbacks.h"

#include "base/exceptions.h"
#include "base/stream.h"

namespace viv {
namespace {

TStream& AsStream(void* stream) { return *static_cast<TStream*>(stream); }

int64_t CallbackRead64(void* stream, void* buffer, uint64_t count) {
  VIV_ASSERT(count <= kMaxCallbackRead, "Too many");
  std::lock_guard lock(StreamLock());
  try {
    return static_cast<int64_t>(AsStream(stream).Read(buffer, static_cast<size_t>(count)));
  } catch (const EStreamError&) {
    return -1;
  }
}

int64_t CallbackRead(void* stream, void* buffer, uint32_t count) {
  return CallbackRead64(stream, buffer, count);
}

int64_t CallbackPosition64(void* stream) {
  std::lock_guard lock(StreamLock());
  try {
    return AsStream(stream).GetPosition();
  } catch (const EStreamError&) {
    return -1;
  }
}

int64_t CallbackSeek64(void* stream, int64_t offset, int origin) {
  TSeekOrigin from;
  switch (origin) {
    case kCallbackSeekBegin: from = TSeekOrigin::Begin; break;
    case kCallbackSeekCurrent: from = TSeekOrigin::Current; break;
    case kCallbackSeekEnd: from = TSeekOrigin::End; break;
    // An unknown origin fails before the lock is taken, with the stream left untouched.
    default: return -1;
  }
  std::lock_guard lock(StreamLock());
  try {
    return AsStream(stream).Seek(offset, from);
  } catch (const EStreamError&) {
    return -1;
  }
}

int64_t CallbackSeek(void* stream, int32_t offset, int origin) {
  return CallbackSeek64(stream, offset, origin);
}

int64_t CallbackSize64(void* stream) {
  std::lock_guard lock(StreamLock());
  try {
    return AsStream(stream).GetSize();
  } catch (const EStreamError&) {
    return -1;
  }
}

// Position and size have one width each, so both halves of the table point at the same two
// functions.
const TStreamCallbacks kCallbacks = {
    &CallbackRead,   &CallbackPosition64, &CallbackSeek,   &CallbackSize64,
    &CallbackRead64, &CallbackPosition64, &CallbackSeek64, &CallbackSize64,
};

}  // namespace

const TStreamCallbacks& PlayerStreamCallbacks() { return kCallbacks; }

// A function-local static is built once, on the first call from whichever thread. Because it is
// recursive, a thread that already holds it may lock it again.
std::recursive_mutex& StreamLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace viv
