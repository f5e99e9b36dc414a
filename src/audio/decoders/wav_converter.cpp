/*
 * Holds the PCM converter that the compressed-format converters extend. Open checks the format and
 * calls OpenBuffers, which sets up an input buffer in the file's format, an output buffer, and a
 * resampler when samples are float or wider than 16 bits. Read fills the output through FillInput
 * and Decode; Decode passes samples to Deliver, which copies or resamples them and advances
 * fCurrentTime.
 */
#include "audio/decoders/wav_converter.h"

#include <algorithm>
#include <cmath>

#include "audio/streams/stream_callbacks.h"
#include "base/clamped_numbers.h"
#include "base/exceptions.h"

namespace viv {
namespace {

constexpr uint16_t kMaxChannels = 8;
// Rates outside this range are not sound files anyone plays; the bound also
// keeps the resampler's output per input chunk small.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;
constexpr uint8_t kSilence8Bit = 128;

bool IsUsableOutputFormat(const TWaveFormat& f) {
  // BlockAlign must match the layout exactly, for example 4 for 16-bit stereo.
  return f.FormatTag == kWaveFormatPcm && (f.Channels == 1 || f.Channels == 2) &&
         (f.BitsPerSample == 8 || f.BitsPerSample == 16) && f.SamplesPerSec >= kMinRate &&
         f.SamplesPerSec <= kMaxRate && f.BlockAlign == f.Channels * f.BitsPerSample / 8;
}

}  // namespace

bool IsUsablePcmFormat(const TWaveFormat& f) {
  bool integer = f.FormatTag == kWaveFormatPcm && (f.BitsPerSample == 8 || f.BitsPerSample == 16 ||
                                                   f.BitsPerSample == 24 || f.BitsPerSample == 32);
  bool real = f.FormatTag == kWaveFormatIeeeFloat && f.BitsPerSample == 32;
  return (integer || real) && f.Channels >= 1 && f.Channels <= kMaxChannels &&
         f.SamplesPerSec >= kMinRate && f.SamplesPerSec <= kMaxRate &&
         f.BlockAlign == f.Channels * (f.BitsPerSample / 8);
}

bool TWavConverter::Open(const TMediaInfo& info) {
  fInfo = info;
  TWaveFormat format = info.PcmFormat;
  if (!IsUsablePcmFormat(format)) return false;
  // The byte rate is recomputed from BlockAlign rather than taken from the file; ConverterSeek
  // turns times into offsets with it.
  format.AvgBytesPerSec = format.BlockAlign * format.SamplesPerSec;
  fInfo.PcmFormat = format;
  if (!OpenBuffers(format, format.BitsPerSample == 24 ? kChunkSize24Bit : kChunkSize)) return false;
  ConverterSeek(0);
  return true;
}

bool TWavConverter::OpenBuffers(const TWaveFormat& decoded, size_t chunkSize) {
  if (!IsUsablePcmFormat(decoded) || !fStream) return false;
  fDecoded = decoded;
  fChunkSize = chunkSize;
  fInput = TLocalBuffer(fInfo.PcmFormat);
  fInput.Grow(chunkSize);
  fOutput = TLocalBuffer(decoded);
  fOutput.Grow(chunkSize);
  // Any resampler from an earlier open is dropped and made again only when the decoded format
  // needs one.
  fResampler.reset();
  // The mixer takes only 8- and 16-bit integer samples.
  if (decoded.FormatTag == kWaveFormatIeeeFloat || decoded.BitsPerSample > 16) {
    SetOutputFormat(MixingFormat());
  }
  return true;
}

void TWavConverter::SetOutputFormat(const TWaveFormat& format) {
  VIV_ASSERT(IsUsableOutputFormat(format), "Unsupported output format");
  // A new resampler starts with empty history, and the output is emptied because its bytes were in
  // the old format.
  fResampler = std::make_unique<TPcmResampler>(fDecoded, format);
  fOutput.Clear();
  fOutput.SetFormat(format);
}

void TWavConverter::EmptyBuffers() {
  fDecodeFailed = false;
  fInput.Clear();
  fOutput.Clear();
  if (fResampler) fResampler->Reset();
}

int64_t TWavConverter::DataEnd() const {
  return static_cast<int64_t>(fInfo.DataOffset) + static_cast<int64_t>(fInfo.DataSize);
}

void TWavConverter::ConverterSeek(double ms) {
  EmptyBuffers();
  ms = std::max(ms, 0.0);
  const TWaveFormat& f = fInfo.PcmFormat;
  int64_t align = std::max<int64_t>(f.BlockAlign, 1);
  int64_t bytes = ClampToInt64(std::round(ms / 1000.0 * f.AvgBytesPerSec));
  // At 176400 bytes/s and 4-byte frames, 1000.3 ms rounds to 176453 bytes, then down to 176452,
  // and never passes DataSize.
  bytes = std::min<int64_t>(bytes / align * align, fInfo.DataSize);
  if (fStream) {
    std::lock_guard lock(StreamLock());
    fStream->SetPosition(fInfo.DataOffset + bytes);
  }
  // The time kept is the one asked for, not the frame-rounded position.
  fCurrentTime = ms;
}

bool TWavConverter::FillInput() {
  if (!fStream) return false;
  return fInput.ReadFrom(*fStream, DataEnd()) > 0;
}

size_t TWavConverter::Deliver(const uint8_t* decoded, size_t bytes) {
  const TWaveFormat& out = fOutput.Format();
  size_t before = fOutput.Filled();
  size_t taken;
  if (!fResampler || fDecoded == out) {
    // Pass-through copies whole frames only; Decode drops just those, so the rest waits for more
    // input.
    taken = bytes / std::max<size_t>(fDecoded.BlockAlign, 1) * fDecoded.BlockAlign;
    fOutput.Append(decoded, taken);
  } else {
    taken = fResampler->Convert(decoded, bytes, fOutput);
  }
  if (out.AvgBytesPerSec > 0) {
    // Time advances by the output bytes actually produced, whatever input was consumed.
    fCurrentTime += static_cast<double>(fOutput.Filled() - before) * 1000.0 / out.AvgBytesPerSec;
  }
  return taken;
}

bool TWavConverter::Decode(TLocalBuffer& input) {
  input.Drop(Deliver(input.Data(), input.Filled()));
  return true;
}

bool TWavConverter::Read(size_t bytes) {
  while (fOutput.Filled() < bytes) {
    if (FillInput()) {
      if (!Decode(fInput)) {
        // Stays set until EmptyBuffers runs on the next seek or open.
        fDecodeFailed = true;
        // What the failed decode delivered may already reach past bytes.
        if (fOutput.Filled() < bytes) fOutput.AppendFill(0, bytes - fOutput.Filled());
        return false;
      }
    } else {
      // At the end of the data the output is padded with silence to exactly bytes; the result is
      // true only if it held bytes before the padding.
      bool delivered = fOutput.Filled() > 0;
      uint8_t silence = fOutput.Format().BitsPerSample == 8 ? kSilence8Bit : 0;
      fOutput.AppendFill(silence, bytes - fOutput.Filled());
      return delivered;
    }
  }
  return true;
}

}  // namespace viv
