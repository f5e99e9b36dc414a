// Writes PCM into a RIFF WAVE file piece by piece; the sizes in its headers
// are filled in when it is finished.
#pragma once

#include <cstddef>
#include <string>

#include "audio/decoders/media_info.h"
#include "base/stream.h"

namespace viv {

class TWaveWriter {
 public:
  // Raises EStreamError when the file cannot be made.
  TWaveWriter(const std::string& path, const TWaveFormat& format);

  void Write(const void* data, size_t count);
  // Completes the headers; raises EStreamError when the data passed 4 GiB.
  void Finish();
  uint64_t DataSize() const { return fDataSize; }

 private:
  TRef<TFileStream> fFile;
  uint64_t fDataSize = 0;
};

}  // namespace viv
