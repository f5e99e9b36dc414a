// Turns interleaved PCM of any rate into PCM of another rate and layout by
// quadratic interpolation, keeping its state from one call to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "audio/decoders/media_info.h"

namespace viv {

class TLocalBuffer;

class TPcmResampler {
 public:
  // Input: 1, 2 or 6 channels of 8-, 16-, 24-bit integer or 32-bit float
  // samples (other channel counts use their first two channels). Output: 1
  // or 2 channels of 8 or 16 bits.
  TPcmResampler(const TWaveFormat& input, const TWaveFormat& output);

  const TWaveFormat& InputFormat() const { return fInput; }
  const TWaveFormat& OutputFormat() const { return fOutput; }

  // Output bytes a call with this many whole input frames will produce.
  size_t OutputSize(size_t inputFrames) const;
  // Resamples the whole frames of input, appending to output; returns the
  // input bytes used.
  size_t Convert(const uint8_t* input, size_t inputBytes, TLocalBuffer& output);
  // Back to the state of a fresh resampler.
  void Reset();

 private:
  struct TSides {
    int32_t Left;
    int32_t Right;
  };
  TSides ReadFrame(const uint8_t* frame) const;
  int32_t ReadSample(const uint8_t* sample) const;
  void WriteFrame(int32_t left, int32_t right, uint8_t*& out) const;

  TWaveFormat fInput;
  TWaveFormat fOutput;
  double fStep;  // input frames per output frame
  // The last three input frames, oldest first, and the read position past
  // the frames of the previous call.
  std::array<TSides, 3> fHistory{};
  double fFraction = 0;
};

}  // namespace viv
