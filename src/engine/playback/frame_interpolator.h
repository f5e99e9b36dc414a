// Smooths the music clock into the show time of frames: the sound device's
// position moves in steps, the pictures must not.
#pragma once

#include <array>
#include <cstdint>

namespace viv {

class TFrameInterpolator {
 public:
  static constexpr int kRingSize = 32;
  static constexpr int kWarmUpFrames = 16;
  // How much of the distance to the raw time one step closes.
  static constexpr double kCorrectionDivisor = 6;

  double Step(double raw);
  // On: raw times pass through unchanged (the clock stands). Off: pass-through
  // ends after the next step.
  void SetPassThrough(bool on);
  bool PassThrough() const { return fPassThrough; }
  // The raw time moved by delta at once (the show went back at a loop while
  // the clock ran on): the smoothing goes on from there without a glide.
  void Shift(double delta);
  double Output() const { return fOutput; }

 private:
  double fOutput = 0;
  int32_t fWarmUp = kWarmUpFrames;
  double fPrevious = 0;
  std::array<double, kRingSize> fRing{};
  int64_t fSamples = 0;
  int32_t fIndex = 0;
  double fSum = 0;
  bool fPassThrough = false;
  bool fEndPassThrough = false;
};

}  // namespace viv
