/*
 * Turns a blur radius in half-size texels into a schedule of passes, and a pass strength into the
 * four tap weights. At strength 1 the weights sum to 2 × 0.352728 + 0.294544 = 1, and the centre's
 * extra (1 − s) keeps that sum at 1 for any strength.
 */
#include "render/drawer/gauss_blur_schedule.h"

#include <cmath>

namespace viv {

TGaussSchedule GaussScheduleFor(double g) {
  TGaussSchedule schedule;
  if (g >= kMinBlur && g < 1) {
    schedule.MixOnly = true;
    schedule.MixAlpha = (g - kMinBlur) / (1 - kMinBlur);
    return schedule;
  }
  // Example: radius 20 gives l = log2(20/7) ≈ 1.51, so two full passes at steps 1 and 2, then the
  // final pair at step 4 and strength ≈ 0.51.
  if (g > kTapsRadius) {
    double l = std::log2(g / kTapsRadius);
    double n = std::trunc(l);
    bool fraction = l - n > 0;
    schedule.FullPasses = static_cast<int32_t>(n) + (fraction ? 1 : 0);
    schedule.FinalStrength = fraction ? l - n : 1;
    schedule.FinalStep = int32_t{1} << schedule.FullPasses;
    return schedule;
  }
  schedule.FinalStep = 1;
  schedule.FinalStrength = g > 1 ? (g - 1) / 6 : 0;
  return schedule;
}

std::array<double, 4> GaussWeights(double s) {
  return {0.065722 * s, 0.108356 * s, 0.17865 * s, 0.294544 * s + (1 - s)};
}

}  // namespace viv
