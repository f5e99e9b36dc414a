// MS ADPCM WAV files, decoded block by block by the media library.
#pragma once

#include <vector>

#include "audio/decoders/wav_converter.h"
#include "audio/media/media_library.h"

namespace viv {

class TAdpcmConverter : public TWavConverter {
 public:
  static constexpr size_t kAdpcmChunkSize = 2048;

  bool Decode(TLocalBuffer& input) override;
  bool Open(const TMediaInfo& info) override;
  void ConverterSeek(double ms) override;

 private:
  TRef<TAdpcmBlockDecoder> fDecoder;
  std::vector<uint8_t> fPcm;
  size_t fDropBytes = 0;  // decoded bytes before the seek position
};

}  // namespace viv
