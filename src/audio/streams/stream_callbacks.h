// The table of plain functions through which decoder libraries read the
// player's own streams (package entries or files), and the one lock that
// serialises all stream access of the sound decoders.
#pragma once

#include <cstdint>
#include <mutex>

namespace viv {

class TStream;

// Origins of the seek entries.
inline constexpr int kCallbackSeekBegin = 0;
inline constexpr int kCallbackSeekCurrent = 1;
inline constexpr int kCallbackSeekEnd = 2;
// The most one read64 call may ask for; more is the assertion "Too many".
inline constexpr uint64_t kMaxCallbackRead = 104857600;

// The stream argument is a TStream*. Read and seek failures give -1.
struct TStreamCallbacks {
  int64_t (*Read)(void* stream, void* buffer, uint32_t count);
  int64_t (*Position)(void* stream);
  int64_t (*Seek)(void* stream, int32_t offset, int origin);
  int64_t (*Size)(void* stream);
  int64_t (*Read64)(void* stream, void* buffer, uint64_t count);
  int64_t (*Position64)(void* stream);
  int64_t (*Seek64)(void* stream, int64_t offset, int origin);
  int64_t (*Size64)(void* stream);
};

const TStreamCallbacks& PlayerStreamCallbacks();

// Held around every read, seek and size query the decoders make.
std::recursive_mutex& StreamLock();

}  // namespace viv
