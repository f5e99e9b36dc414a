/*
 * Converts linear volumes to and from hundredths of a decibel, kept between SilentVolume and 0.
 */
#include <algorithm>
#include <cmath>

#include "audio/output/wave_out.h"

namespace viv {

namespace {
// A halving of the amplitude is counted as 6 dB.
constexpr double HundredthsPerOctave = 600.0;
}  // namespace

// Zero, negative and NaN volumes give silence; 0.5 gives round(600 × -1) = -600.
int VolumeToHundredthsDb(float volume) {
  if (!(volume > 0)) return SilentVolume;
  double v = std::round(HundredthsPerOctave * std::log2(double(volume)));
  return int(std::clamp(v, double(SilentVolume), 0.0));
}

// Inverse of VolumeToHundredthsDb: -600 gives 2^-1 = 0.5.
float HundredthsDbToVolume(int hundredths) {
  if (hundredths >= 0) return 1.0f;
  if (hundredths <= SilentVolume) return 0.0f;
  return float(std::exp2(hundredths / HundredthsPerOctave));
}

// Uses 20·log10 decibels rather than 600 per halving: -2000 gives 0.1.
float HundredthsDbToGain(int hundredths) {
  if (hundredths >= 0) return 1.0f;
  if (hundredths <= SilentVolume) return 0.0f;
  return float(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace viv
