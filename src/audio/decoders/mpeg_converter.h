// MPEG-1/2/2.5 audio, layers I to III, decoded by libmpg123.
#pragma once

#include <vector>

#include "audio/decoders/mpeg_header.h"
#include "audio/decoders/wav_converter.h"

struct mpg123_handle_struct;

namespace viv {

class TMpegConverter : public TWavConverter {
 public:
  TMpegConverter() = default;

  // Resets the decoder, starts at the frame that holds t - min(t, 100) ms and
  // drops the decoded sound before t, so that the bit reservoir is filled
  // when the wanted position is reached.
  void ConverterSeek(double ms) override;
  bool Decode(TLocalBuffer& input) override;
  bool Open(const TMediaInfo& info) override;

 protected:
  void Cleanup() override;

 private:
  bool ResetDecoder();
  // Byte offset (from the data offset) of audio frame n, walking frame
  // headers from the last one known; -1 when the stream ends first.
  int64_t FrameOffset(size_t n);
  // Where the Xing table puts ms, from the data offset.
  int64_t XingOffset(double ms) const;

  mpg123_handle_struct* fDecoder = nullptr;
  // Byte offsets of the physical frames found so far, from the data offset.
  std::vector<uint32_t> fFrames;
  bool fIndexComplete = false;
  TMpegHeader fFirst{};
  size_t fSkipFrames = 0;  // 1 when the first frame holds a Xing or Info header
  size_t fDropBytes = 0;   // decoded bytes to discard after a seek
  // The encoder's delay and the decoder's, left out before the first sample;
  // and the stream's own samples (-1: unknown), after which decoding ends.
  int64_t fLeadSamples = 0;
  int64_t fTotalSamples = -1;
  int64_t fPosition = 0;  // output samples delivered since the start
  bool fEnded = false;    // the stream's last sample was delivered
  std::vector<uint8_t> fPcm;
};

}  // namespace viv
