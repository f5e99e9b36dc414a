// A mask whose opacity depends only on the direction seen from a point: a
// fan of thin wedges around it, with vertices wherever the opacity's slope
// changes.
#pragma once

#include <functional>
#include <vector>

#include "transitions/core/tile_target.h"

namespace viv {

struct TAngularMask {
  double CentreX = 0, CentreY = 0;
  // Far enough to reach every point of the area from the centre.
  double Radius = 0;
  // Directions in radians on the target (0 right, π/2 down), From < To.
  double From = 0, To = 0;
  std::function<double(double)> Alpha;  // of a direction, 0 ... 255
  std::vector<double> Breaks;           // directions where Alpha bends
  // Every vertex mirrored about the area's vertical centre line.
  bool Mirror = false;
};

// The wedges are no wider than this.
inline constexpr int kWedgesPerTurn = 256;

bool DrawAngularMask(TTileTarget& target, const TAngularMask& mask);

// Opacity of a soft edge at t of its width (0 at the outside, 1 inside), eased.
double EdgeRamp(double t);
// The directions t = i / 14 of an edge from start over width (where EdgeRamp bends).
void AddRampBreaks(std::vector<double>& breaks, double start, double width);

}  // namespace viv
