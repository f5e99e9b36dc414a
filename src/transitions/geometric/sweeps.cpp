#include "transitions/geometric/sweeps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transitions/geometric/angular_mask.h"

namespace viv {
namespace {

constexpr double kPi = std::numbers::pi;
// A soft edge never turns wider than a quarter turn, nor vanishes entirely.
constexpr double kWidestEdge = kPi / 2;
constexpr double kNarrowestEdge = 1e-6;
// An edge of no width is drawn this wide (pixels).
constexpr double kHardEdgeWidth = 0.001;

// The angle under which an edge of the width is seen from the distance.
double EdgeAngleAt(double width, double distance) {
  width = std::max(width, kHardEdgeWidth);
  double angle = 2 * std::atan(width / (2 * std::max(distance, 1.0)));
  return std::clamp(angle, kNarrowestEdge, kWidestEdge);
}

double Farthest(const TPixelRect& area, double x, double y) {
  double dx = std::max(std::abs(x - area.Left), std::abs(x - area.Right));
  double dy = std::max(std::abs(y - area.Top), std::abs(y - area.Bottom));
  return std::hypot(dx, dy);
}

}  // namespace

// --- clock hand

TClockEffect::TClockEffect(double x, double y, bool reverse) : fX(x), fY(y), fMirror(reverse) {}

void TClockEffect::Setup() {
  double half = std::min(fArea.Width(), fArea.Height()) / 2.0;
  fEdgeAngle = EdgeAngleAt(fEdge, half);
}

bool TClockEffect::Draw(TTileTarget& target, bool) {
  double p = Progress();
  // The hand runs past the full turn by its edge so that the last soft
  // part has gone at the end; the start edge hardens as the turn completes.
  double hand = p * (2 * kPi + fEdgeAngle);
  double edge = fEdgeAngle, startEdge = fEdgeAngle * (1 - p);
  TAngularMask mask;
  mask.CentreX = fArea.Left + fArea.Width() * fX;
  mask.CentreY = fArea.Top + fArea.Height() * fY;
  mask.Radius = Farthest(fArea, mask.CentreX, mask.CentreY);
  // Turn angles count clockwise from straight up; the fan's from the right.
  constexpr double kUp = -kPi / 2;
  mask.From = kUp;
  mask.To = kUp + 2 * kPi;
  mask.Alpha = [=](double direction) {
    double turned = direction - kUp;
    double behindHand = EdgeRamp((hand - turned) / edge);
    double afterStart =
        startEdge > kNarrowestEdge ? EdgeRamp(turned / startEdge) : (turned > 0 ? 255 : 0);
    return std::min(behindHand, afterStart);
  };
  AddRampBreaks(mask.Breaks, kUp + hand - edge, edge);
  AddRampBreaks(mask.Breaks, kUp, startEdge);
  mask.Mirror = fMirror;
  return DrawAngularMask(target, mask);
}

// --- broom

TBroomEffect::TBroomEffect(int kind, double reach)
    : fSide(static_cast<TSide>((std::clamp(kind, 1, 16) - 1) % 8 + 1)),
      fBackwards(kind > 8),
      fReach(reach) {}

void TBroomEffect::Setup() {
  double w = fArea.Width(), h = fArea.Height();
  double cx = fArea.Left + w / 2, cy = fArea.Top + h / 2;
  // A reach from the show: never inside the area, never beyond reason.
  double reach = std::isfinite(fReach) ? std::clamp(fReach, 0.0, 100 * (w + h)) : 0;
  static constexpr int kSides[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                       {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  double sx = kSides[fSide - 1][0], sy = kSides[fSide - 1][1];
  double length = std::hypot(sx, sy);
  fPivotX = cx + sx * w / 2 + sx / length * reach;
  fPivotY = cy + sy * h / 2 + sy / length * reach;
  // The directions of the corners around the one towards the centre.
  double towards = std::atan2(cy - fPivotY, cx - fPivotX);
  double low = 0, high = 0;
  for (double x : {double(fArea.Left), double(fArea.Right)})
    for (double y : {double(fArea.Top), double(fArea.Bottom)}) {
      if (std::hypot(x - fPivotX, y - fPivotY) < 1e-6) continue;  // the pivot's own corner
      double d = std::remainder(std::atan2(y - fPivotY, x - fPivotX) - towards, 2 * kPi);
      low = std::min(low, d);
      high = std::max(high, d);
    }
  fFirst = towards + low;
  fLast = towards + high;
  fEdgeAngle = EdgeAngleAt(fEdge, std::hypot(cx - fPivotX, cy - fPivotY));
  fRadius = Farthest(fArea, fPivotX, fPivotY);
}

bool TBroomEffect::Draw(TTileTarget& target, bool) {
  double p = Progress();
  double sweep = fLast - fFirst + fEdgeAngle, edge = fEdgeAngle;
  TAngularMask mask;
  mask.CentreX = fPivotX;
  mask.CentreY = fPivotY;
  mask.Radius = fRadius;
  mask.From = fFirst - edge;
  mask.To = fLast + edge;
  if (!fBackwards) {
    // The edge starts just before the first corner with its soft part ahead of it.
    double line = fFirst - edge + sweep * p;
    mask.Alpha = [=](double direction) { return EdgeRamp((line - direction) / edge + 1); };
    AddRampBreaks(mask.Breaks, line, edge);
  } else {
    double line = fLast + edge - sweep * p;
    mask.Alpha = [=](double direction) { return EdgeRamp((direction - line) / edge + 1); };
    AddRampBreaks(mask.Breaks, line - edge, edge);
  }
  return DrawAngularMask(target, mask);
}

}  // namespace viv
