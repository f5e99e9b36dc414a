/*
 * Adapts a callback-style decoder library to the converter interface. The library reads the stream
 * through the player's callbacks and pushes PCM through Write into fPcm, and FillInput and Decode
 * drain that buffer into the converter's output. Seeks go through the library in whole
 * milliseconds.
 */
#include "audio/decoders/dll_converter.h"

#include <algorithm>
#include <cmath>

#include "base/clamped_numbers.h"

namespace viv {
namespace {
constexpr uint16_t kDecodedBits = 16;
}

bool TDllConverter::Open(const TMediaInfo& info) {
  Info() = info;
  const TWaveFormat& f = info.PcmFormat;
  TWaveFormat decoded = MakePcmFormat(f.Channels, f.SamplesPerSec, kDecodedBits);
  if (!OpenBuffers(decoded, kChunkSize)) return false;
  // The staging buffer carries the 16-bit decoded format; Write appends to it and grows it as
  // needed.
  fPcm = TLocalBuffer(decoded);
  fDecoder =
      fLibrary.CreateDecoder(Stream(), &PlayerStreamCallbacks(), &TDllConverter::Write, this, 0);
  if (!fDecoder) return false;
  ConverterSeek(0);
  return true;
}

void TDllConverter::Cleanup() {
  if (fDecoder) {
    fLibrary.DestroyDecoder(fDecoder);
    fDecoder = nullptr;
  }
  TWavConverter::Cleanup();
}

void TDllConverter::Write(void* user, const void* data, uint32_t count) {
  // user is the this pointer that Open passed to CreateDecoder.
  static_cast<TDllConverter*>(user)->fPcm.Append(data, count);
}

void TDllConverter::ConverterSeek(double ms) {
  EmptyBuffers();
  fPcm.Clear();
  // A negative time becomes 0, then the value is rounded, so 1234.6 ms seeks to 1235, and the
  // current time is set to that same rounded value.
  uint32_t position = ClampToInt<uint32_t>(std::round(std::max(ms, 0.0)));
  fLibrary.SetPosition(fDecoder, &position);
  SetCurrentTime(position);
}

bool TDllConverter::FillInput() {
  // The library decodes again only once all staged PCM has been delivered.
  if (fPcm.Empty()) fLibrary.Decode(fDecoder);
  return !fPcm.Empty();
}

bool TDllConverter::Decode(TLocalBuffer&) {
  // Only what Deliver accepted is dropped; the rest waits for the next call.
  fPcm.Drop(Deliver(fPcm.Data(), fPcm.Filled()));
  return true;
}

}  // namespace viv
