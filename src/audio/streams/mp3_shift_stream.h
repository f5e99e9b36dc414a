// A read-only view of a stream without its first bytes, so that an MPEG
// stream stored inside a RIFF file can be decoded as if it were the file.
#pragma once

#include "base/stream.h"

namespace viv {

class TMp3ShiftStream : public TStream {
 public:
  TMp3ShiftStream(TRef<TStream> inner, int64_t shift);

  size_t Read(void* buffer, size_t count) override;
  // Writing is the assertion "Write to read-only stream".
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;

 private:
  TRef<TStream> fInner;
  int64_t fShift;
};

}  // namespace viv
