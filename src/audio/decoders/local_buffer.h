// A growable byte buffer that knows the PCM format of what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/decoders/media_info.h"

namespace viv {

class TStream;

class TLocalBuffer {
 public:
  TLocalBuffer() = default;
  explicit TLocalBuffer(const TWaveFormat& format) : fFormat(format) {}

  const TWaveFormat& Format() const { return fFormat; }
  void SetFormat(const TWaveFormat& format) { fFormat = format; }

  size_t Capacity() const { return fBytes.size(); }
  size_t Filled() const { return fFilled; }
  size_t Free() const { return fBytes.size() - fFilled; }
  bool Empty() const { return fFilled == 0; }

  // Adds n bytes of room.
  void Grow(size_t n);
  // Makes sure at least n bytes are free.
  void EnsureFree(size_t n);
  // Reads from the stream's current position into the free space, never past
  // endPosition of the stream; returns the bytes read.
  size_t ReadFrom(TStream& stream, int64_t endPosition);
  // Copies other's bytes behind ours; not enough free room is the assertion
  // "Buffer overrun".
  void Append(const TLocalBuffer& other);
  // Copies count bytes behind ours, growing as needed.
  void Append(const void* data, size_t count);
  // Appends count copies of value, growing as needed.
  void AppendFill(uint8_t value, size_t count);
  // Counts n bytes written into the free space as filled.
  void Commit(size_t n);
  // Drops the first n bytes (all when n exceeds the filled count); the rest
  // moves to the front.
  void Drop(size_t n);
  void Clear() { fFilled = 0; }

  uint8_t* Data() { return fBytes.data(); }
  const uint8_t* Data() const { return fBytes.data(); }
  uint8_t* End() { return fBytes.data() + fFilled; }

 private:
  TWaveFormat fFormat;
  std::vector<uint8_t> fBytes;
  size_t fFilled = 0;
};

}  // namespace viv
