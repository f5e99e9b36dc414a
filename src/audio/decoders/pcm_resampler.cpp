/*
 * Converts interleaved PCM to another rate and layout: each input frame becomes a left/right pair
 * in a three-frame history, and output frames are interpolated from that history at positions
 * fStep input frames apart. fFraction carries the next output position from one Convert call to
 * the next, so a stream split into whole-frame pieces resamples like one block; Reset clears both.
 */
#include "audio/decoders/pcm_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/decoders/local_buffer.h"
#include "base/byte_reader.h"
#include "base/clamped_numbers.h"

namespace viv {
namespace {

constexpr int32_t kSampleMin = -32768;
constexpr int32_t kSampleMax = 32767;
constexpr int kSixChannels = 6;

int32_t Clip16(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, kSampleMin, kSampleMax));
}

// Quadratic Lagrange interpolation through (0, y0), (1, y1), (2, y2) at t:
// the doubled value is rounded, then halved toward zero.
int32_t Interpolate(int32_t y0, int32_t y1, int32_t y2, double t) {
  // At t = 1 the outer terms vanish and the middle one gives 2 * y1, so an output landing exactly
  // on an input frame reproduces it.
  double doubled = y0 * (t - 1) * (t - 2) - 2.0 * y1 * t * (t - 2) + y2 * t * (t - 1);
  int64_t rounded = ClampToInt64(std::round(doubled));
  return Clip16(rounded / 2);
}

}  // namespace

// At 48000 Hz in and 44100 Hz out, fStep is about 1.088 input frames per output frame.
TPcmResampler::TPcmResampler(const TWaveFormat& input, const TWaveFormat& output)
    : fInput(input), fOutput(output) {
  // Zero rates come only from formats the converters refuse; keep the step finite.
  fStep = (input.SamplesPerSec == 0 || output.SamplesPerSec == 0)
              ? 1.0
              : static_cast<double>(input.SamplesPerSec) / output.SamplesPerSec;
}

void TPcmResampler::Reset() {
  fHistory = {};
  fFraction = 0;
}

int32_t TPcmResampler::ReadSample(const uint8_t* sample) const {
  switch (fInput.BitsPerSample) {
    // Unsigned 8-bit samples are centred on 128 and scaled up: 255 gives 127 * 256 = 32512.
    case 8: return (static_cast<int32_t>(sample[0]) - 128) * 256;
    case 16: return static_cast<int16_t>(LittleEndian16(sample));
    // 24-bit samples keep their two upper bytes.
    case 24: return static_cast<int16_t>(LittleEndian16(sample + 1));
    case 32: {
      // Integer samples keep their upper 16 bits; float ones are scaled.
      if (fInput.FormatTag != kWaveFormatIeeeFloat) {
        return static_cast<int16_t>(LittleEndian16(sample + 2));
      }
      float value;
      std::memcpy(&value, sample, sizeof value);
      if (std::isnan(value)) return 0;
      return Clip16(ClampToInt64(std::round(static_cast<double>(value) * 32767.0)));
    }
    default: return 0;
  }
}

TPcmResampler::TSides TPcmResampler::ReadFrame(const uint8_t* frame) const {
  size_t width = fInput.BitsPerSample / 8;
  auto s = [&](int n) { return ReadSample(frame + static_cast<size_t>(n - 1) * width); };
  if (fInput.Channels == 1) {
    int32_t v = s(1);
    return {v, v};
  }
  // Six channels fold into two: channels 1, 2, 4 and 6 make the left side, channels 2, 3, 5 and 6
  // the right.
  if (fInput.Channels == kSixChannels) {
    // Summed without scaling; the interpolation clips.
    return {s(1) + s(2) + s(4) + s(6), s(2) + s(3) + s(5) + s(6)};
  }
  return {s(1), s(2)};
}

void TPcmResampler::WriteFrame(int32_t left, int32_t right, uint8_t*& out) const {
  auto put16 = [&](int32_t v) {
    uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    out[0] = static_cast<uint8_t>(u & 0xFF);
    out[1] = static_cast<uint8_t>(u >> 8);
    out += 2;
  };
  // The reverse of the 8-bit read: the value is divided by 256, truncating toward zero, then
  // offset by 128.
  auto put8 = [&](int32_t v) { *out++ = static_cast<uint8_t>(v / 256 + 128); };
  bool eightBit = fOutput.BitsPerSample == 8;
  if (fOutput.Channels == 1) {
    int32_t mono = (left + right) / 2;
    eightBit ? put8(mono) : put16(mono);
  } else {
    eightBit ? put8(left) : put16(left);
    eightBit ? put8(right) : put16(right);
  }
}

size_t TPcmResampler::OutputSize(size_t inputFrames) const {
  double o = fFraction;
  size_t frames = 0;
  // Runs Convert's position loop without touching samples, so EnsureFree reserves what Convert
  // writes; at fStep 0.5 each input frame yields two output frames.
  for (size_t k = 1; k <= inputFrames; ++k) {
    while (static_cast<double>(k) > o) {
      ++frames;
      o += fStep;
    }
  }
  return frames * fOutput.BlockAlign;
}

size_t TPcmResampler::Convert(const uint8_t* input, size_t inputBytes, TLocalBuffer& output) {
  size_t align = fInput.BlockAlign;
  if (align == 0 || fOutput.BlockAlign == 0) return 0;
  size_t frames = inputBytes / align;
  output.EnsureFree(OutputSize(frames));
  uint8_t* out = output.End();
  uint8_t* start = out;
  double o = fFraction;
  for (size_t k = 1; k <= frames; ++k) {
    fHistory[0] = fHistory[1];
    fHistory[1] = fHistory[2];
    fHistory[2] = ReadFrame(input + (k - 1) * align);
    // t = o - (k - 2), and point t = 0 is input frame k - 3 (0-based), so output runs one input
    // frame behind; a fresh resampler starts from the zeroed history.
    while (static_cast<double>(k) > o) {
      double t = o + 2 - static_cast<double>(k);
      int32_t left = Interpolate(fHistory[0].Left, fHistory[1].Left, fHistory[2].Left, t);
      int32_t right = Interpolate(fHistory[0].Right, fHistory[1].Right, fHistory[2].Right, t);
      WriteFrame(left, right, out);
      o += fStep;
    }
  }
  // The carried position is relative to the next call's first frame: with 1000 frames read and o
  // at 1000.4, fFraction becomes 0.4.
  fFraction = o - static_cast<double>(frames);
  output.Commit(static_cast<size_t>(out - start));
  // A trailing partial frame is not counted and must be offered again.
  return frames * align;
}

}  // namespace viv
