// WMA (kind 5) and Ogg Vorbis (kind 6) files, decoded by their decoder
// libraries, which read the stream themselves and write PCM back.
#pragma once

#include "audio/decoders/wav_converter.h"
#include "audio/libraries/decoder_library.h"

namespace viv {

class TDllConverter : public TWavConverter {
 public:
  explicit TDllConverter(const TDecoderLibrary& library) : fLibrary(library) {}

  void ConverterSeek(double ms) override;
  bool Decode(TLocalBuffer& input) override;
  // Asks the library for its next piece; false when it wrote nothing.
  bool FillInput() override;
  bool Open(const TMediaInfo& info) override;

 protected:
  void Cleanup() override;

 private:
  static void Write(void* user, const void* data, uint32_t count);

  const TDecoderLibrary& fLibrary;
  void* fDecoder = nullptr;
  TLocalBuffer fPcm;
};

}  // namespace viv
