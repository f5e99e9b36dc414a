/*
 * Builds a mask's soft edge as rings: a solid core, then steps whose opacity falls along an eased
 * curve sampled once into a 15-entry table.
 */
#include "transitions/core/bands.h"

namespace viv {
namespace {

constexpr double kFull = 255;
// Steps thinner than this many pixels are merged into the next one.
constexpr double kThinnestStep = 2;

}  // namespace

double Ease(double x) {
  constexpr double kHalf = 127.5, kScale = 128;
  // Two parabolas that meet at 127.5, where both give 127. Ease(0) is 0 and Ease(255) is 255.
  if (x < kHalf) return x * x / kScale;
  return kFull - (kFull - x) * (kFull - x) / kScale;
}

const TEasingTable& EasingTable() {
  static const TEasingTable table = [] {
    TEasingTable t;
    for (int i = 0; i <= TEasingTable::kSteps; ++i) {
      t.X[i] = i * kFull / TEasingTable::kSteps;
      t.Eased[i] = Ease(t.X[i]);
    }
    return t;
  }();
  return table;
}

void EmitBands(double outer, double inner, double reach,
               const std::function<void(const TBand&)>& emit) {
  const double a = outer, c = inner;
  if (a <= 0) return;
  if (c > 0) emit({0, c, kFull, kFull});
  double from = c, previous = 0;
  if (c < 0) {
    // The edge starts inside the band: its opacity at radius 0.
    previous = Ease(c * -kFull / (a - c));
    from = 0;
  }
  const TEasingTable& table = EasingTable();
  for (int i = 1; i <= TEasingTable::kSteps; ++i) {
    double to = c + table.X[i] * (a - c) / kFull;
    bool last = i == TEasingTable::kSteps;
    // A step is merged into the next until it is wider than two pixels, except for the last step.
    // previous moves only when a band is emitted.
    if (to > 0 && from < reach && (last || to - from > kThinnestStep)) {
      emit({from, to, kFull - previous, kFull - table.Eased[i]});
      from = to;
      previous = table.Eased[i];
    }
  }
}

}  // namespace viv
