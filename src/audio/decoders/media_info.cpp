/*
 * Builds PCM format records, and reads and writes the VBR flag that MPEG info keeps inside its
 * Extra bytes.
 */
#include "audio/decoders/media_info.h"

#include <cstring>

namespace viv {
namespace {
constexpr uint32_t kMixingRate = 44100;
constexpr uint16_t kMixingChannels = 2;
constexpr uint16_t kMixingBits = 16;
constexpr size_t kVbrFlagOffset = 1;
}  // namespace

TWaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  TWaveFormat f;
  f.FormatTag = kWaveFormatPcm;
  f.Channels = channels;
  f.SamplesPerSec = rate;
  f.BitsPerSample = bits;
  // Stereo 16-bit at 44100 Hz gives a block align of 4 and 176400 bytes per second.
  f.BlockAlign = static_cast<uint16_t>(channels * (bits / 8));
  f.AvgBytesPerSec = f.BlockAlign * rate;
  return f;
}

TWaveFormat MixingFormat() { return MakePcmFormat(kMixingChannels, kMixingRate, kMixingBits); }

bool TMediaInfo::IsVbr() const {
  int32_t flag;
  // memcpy reads the 32-bit flag that starts at byte 1 with no alignment requirement.
  std::memcpy(&flag, Extra.data() + kVbrFlagOffset, sizeof flag);
  return flag == -1;
}

void TMediaInfo::SetVbr(bool vbr) {
  int32_t flag = vbr ? -1 : 0;
  std::memcpy(Extra.data() + kVbrFlagOffset, &flag, sizeof flag);
}

}  // namespace viv
