/*
 * Draws an opacity mask that depends only on the direction seen from a centre, as a fan of
 * triangles. DrawAngularMask splits the direction range into even wedges, adds the caller's break
 * directions and sorts them. Each neighbouring pair of directions becomes one triangle from the
 * centre out past the radius. Alpha is evaluated at both outer vertices, and their mean is used at
 * the centre. EdgeRamp gives the opacity across a soft edge, and AddRampBreaks adds the directions
 * where that ramp bends, so triangle vertices fall on them.
 */
#include "transitions/geometric/angular_mask.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transitions/core/bands.h"

namespace viv {

double EdgeRamp(double t) {
  // The negated test also sends NaN to 0, not only t ≤ 0.
  if (!(t > 0)) return 0;
  if (t >= 1) return 255;
  return Ease(255 * t);
}

void AddRampBreaks(std::vector<double>& breaks, double start, double width) {
  const TEasingTable& table = EasingTable();
  // Each table X in 0 ... 255 is scaled onto start ... start + width, e.g. X = 0 gives start and X
  // = 255 gives start + width.
  for (double x : table.X) breaks.push_back(start + width * x / 255);
}

bool DrawAngularMask(TTileTarget& target, const TAngularMask& mask) {
  // An empty or reversed range, or no Alpha function, draws nothing and counts as success.
  if (!(mask.To > mask.From) || !mask.Alpha) return true;
  constexpr double kStep = 2 * std::numbers::pi / kWedgesPerTurn;
  std::vector<double> angles;
  // A full turn gives 2π / (2π/256) = 256 wedges; a range narrower than one step still gets ceil =
  // 1.
  auto wedges = static_cast<int>(std::ceil((mask.To - mask.From) / kStep));
  wedges = std::clamp(wedges, 1, kWedgesPerTurn);
  for (int i = 0; i <= wedges; ++i)
    angles.push_back(mask.From + (mask.To - mask.From) * i / wedges);
  for (double b : mask.Breaks)
    if (b > mask.From && b < mask.To) angles.push_back(b);
  std::sort(angles.begin(), angles.end());
  // The wedges' outer edges lie outside the circle of the radius.
  double radius = mask.Radius / std::cos(kStep / 2) + 1;
  const TPixelRect& area = target.Area();
  auto vertex = [&](double x, double y, double alpha) {
    if (mask.Mirror) x = area.Left + area.Right - x;
    return TTileTarget::At(static_cast<float>(x), static_cast<float>(y), static_cast<float>(alpha));
  };
  bool ok = true;
  double a0 = mask.Alpha(angles[0]);
  // a0 is carried over from the previous direction, so Alpha is called once per direction.
  for (size_t i = 1; i < angles.size(); ++i) {
    double from = angles[i - 1], to = angles[i];
    double a1 = mask.Alpha(to);
    // A break equal to a wedge boundary gives from == to and is skipped, as is a wedge transparent
    // at both ends.
    if (to > from && (a0 > 0 || a1 > 0)) {
      // Putting ok last keeps drawing after a failed polygon, and the result is false if any
      // polygon failed.
      ok = target.DrawPolygon({vertex(mask.CentreX, mask.CentreY, (a0 + a1) / 2),
                               vertex(mask.CentreX + radius * std::cos(from),
                                      mask.CentreY + radius * std::sin(from), a0),
                               vertex(mask.CentreX + radius * std::cos(to),
                                      mask.CentreY + radius * std::sin(to), a1)}) &&
           ok;
    }
    a0 = a1;
  }
  return ok;
}

}  // namespace viv
