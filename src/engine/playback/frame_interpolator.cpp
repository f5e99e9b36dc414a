/*
 * Step turns each raw clock reading into a smoothed time. After the warm-up and once the ring is
 * full, the output moves by the mean of the last kRingSize raw steps and then closes a sixth of
 * the remaining gap to the raw time. Shift and SetPassThrough adjust it between steps.
 */
#include "engine/playback/frame_interpolator.h"

namespace viv {

double TFrameInterpolator::Step(double raw) {
  if (fPassThrough || fWarmUp > 0) {
    if (!fPassThrough) --fWarmUp;
    fOutput = raw;
  } else {
    ++fSamples;
    if (fSamples > kRingSize) fSum -= fRing[fIndex];
    double difference = raw - fPrevious;
    fRing[fIndex] = difference;
    fSum += difference;
    fIndex = (fIndex + 1) % kRingSize;
    if (fSamples > kRingSize) {
      fOutput += fSum / kRingSize;  // where the clock should be by now
      fOutput += (raw - fOutput) / kCorrectionDivisor;
    } else {
      fOutput = raw;
    }
  }
  fPrevious = raw;
  // Once pass-through is switched off, it still covers this one step and ends here.
  if (fEndPassThrough) fPassThrough = fEndPassThrough = false;
  return fOutput;
}

void TFrameInterpolator::Shift(double delta) {
  fOutput += delta;
  fPrevious += delta;
}

void TFrameInterpolator::SetPassThrough(bool on) {
  if (on) {
    fPassThrough = true;
    fEndPassThrough = false;
  } else if (fPassThrough) {
    fEndPassThrough = true;
  }
}

}  // namespace viv
