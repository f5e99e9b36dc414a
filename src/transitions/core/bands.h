// The soft edge of the shape masks: the band between the fully covered
// inside and the uncovered outside, split into steps whose opacity follows
// an eased curve.
#pragma once

#include <array>
#include <functional>

namespace viv {

// The easing curve on 0 ... 255: slow at both ends.
double Ease(double x);

struct TEasingTable {
  static constexpr int kSteps = 14;
  std::array<double, kSteps + 1> X{};      // i × 255 / 14
  std::array<double, kSteps + 1> Eased{};  // Ease(X[i])
};
const TEasingTable& EasingTable();

// One band of a mask: radii from inner to outer with the opacity at each.
struct TBand {
  double Inner = 0, Outer = 0;
  double InnerAlpha = 255, OuterAlpha = 255;
};

// The bands of a mask whose opaque part ends at inner and whose soft edge
// ends at outer; reach is where the area is fully covered.
void EmitBands(double outer, double inner, double reach,
               const std::function<void(const TBand&)>& emit);

}  // namespace viv
