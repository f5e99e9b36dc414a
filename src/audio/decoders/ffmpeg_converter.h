// Everything else the media library opens (kind 10), resampled to the mixing
// format.
#pragma once

#include <vector>

#include "audio/decoders/wav_converter.h"
#include "audio/media/media_library.h"

namespace viv {

class TFFMpegConverter : public TWavConverter {
 public:
  void ConverterSeek(double ms) override;
  bool Decode(TLocalBuffer& input) override;
  bool FillInput() override;
  bool Open(const TMediaInfo& info) override;

 private:
  TRef<TMediaFile> fFile;
  std::vector<uint8_t> fPcm;
  size_t fPcmStart = 0;  // bytes of fPcm already delivered
};

}  // namespace viv
