#include "audio/decoders/adpcm_converter.h"

#include <algorithm>
#include <cmath>

#include "audio/streams/stream_callbacks.h"
#include "base/clamped_numbers.h"

namespace viv {
namespace {
constexpr uint16_t kDecodedBits = 16;
// Each channel's block header holds two whole samples besides its 4-bit codes.
constexpr size_t kHeaderBytesPerChannel = 7;
constexpr size_t kHeaderSamples = 2;
}  // namespace

bool TAdpcmConverter::Open(const TMediaInfo& info) {
  Info() = info;
  const TWaveFormat& f = info.PcmFormat;
  fDecoder = TAdpcmBlockDecoder::Create(f);
  if (!fDecoder) return false;
  TWaveFormat decoded = MakePcmFormat(f.Channels, f.SamplesPerSec, kDecodedBits);
  // A chunk holds at least one whole block.
  size_t chunk = std::max<size_t>(kAdpcmChunkSize, f.BlockAlign);
  if (!OpenBuffers(decoded, chunk)) return false;
  ConverterSeek(0);
  return true;
}

void TAdpcmConverter::ConverterSeek(double ms) {
  // Blocks decode on their own, so a seek goes to the block holding ms and
  // drops the samples before it.
  EmptyBuffers();
  ms = std::max(ms, 0.0);
  const TWaveFormat& f = MediaInfo().PcmFormat;
  size_t samplesPerBlock =
      (f.BlockAlign - kHeaderBytesPerChannel * f.Channels) * 2 / f.Channels + kHeaderSamples;
  int64_t sample = ClampToInt64(std::round(ms / 1000.0 * f.SamplesPerSec));
  // A time past the data goes to its end (computed from the blocks there,
  // so that no product of a huge time overflows).
  const int64_t dataBlocks = MediaInfo().DataSize / f.BlockAlign;
  int64_t block = std::min(sample / static_cast<int64_t>(samplesPerBlock), dataBlocks);
  {
    std::lock_guard lock(StreamLock());
    Stream()->SetPosition(MediaInfo().DataOffset + block * f.BlockAlign);
  }
  const int64_t dropSamples =
      block < dataBlocks ? sample - block * static_cast<int64_t>(samplesPerBlock) : 0;
  fDropBytes = static_cast<size_t>(dropSamples) * DecodedFormat().BlockAlign;
  SetCurrentTime(ms);
}

bool TAdpcmConverter::Decode(TLocalBuffer& input) {
  size_t align = MediaInfo().PcmFormat.BlockAlign;
  size_t whole = input.Filled() / align * align;
  fPcm.clear();
  bool ok = fDecoder->Decode(input.Data(), whole, fPcm);
  input.Drop(whole);
  size_t skip = std::min(fDropBytes, fPcm.size());
  fDropBytes -= skip;
  Deliver(fPcm.data() + skip, fPcm.size() - skip);
  return ok;
}

}  // namespace viv
