/*
 * Turns whole slides in 3D: a flip (TOverturnEffect) and a two-slide swap (TTwoSlidesEffect). Both
 * draw each tile of the target as one quad. Corner gives each quad vertex a moved position and
 * depth, and keeps the texture point where it came from. Bounded turns the show's factors into
 * finite, clamped values. The flip derives a turn angle from progress; it squeezes the turning
 * extent by the cosine and pushes its ends in depth by the sine. The swap shifts each slide along
 * a direction vector and back in depth. For directions 1 and 2 it also draws a fading mirrored
 * copy below the area before the slide itself.
 */
#include "transitions/geometric/turns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viv {
namespace {

constexpr double kPi = std::numbers::pi;
// The drawer's camera stands one area height in front of the slide: what
// comes forward stays well short of it.
constexpr double kNearestToCamera = 0.8;

// A factor from the show, finite and within reason.
double Bounded(double value, double low, double high, double otherwise) {
  // NaN or infinity gives the fallback, not a clamped bound.
  return std::isfinite(value) ? std::clamp(value, low, high) : otherwise;
}

// One shade value fills R, G and B, so the vertex is tinted grey only.
TTileVertex Corner(double x, double y, double z, double u, double v, double alpha, double shade) {
  TTileVertex t;
  t.X = static_cast<float>(x);
  t.Y = static_cast<float>(y);
  t.Z = static_cast<float>(z);
  t.U = static_cast<float>(u);
  t.V = static_cast<float>(v);
  t.Alpha = static_cast<float>(alpha);
  t.R = t.G = t.B = static_cast<float>(shade);
  return t;
}

}  // namespace

// Both halves meet at 0.5, e.g. p = 0.25 gives 0.125 and p = 0.75 gives 0.875.
double EaseInOut(double p) { return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p); }

// --- flip

TOverturnEffect::TOverturnEffect(int direction, bool eased, bool spinCentre, double depth)
    : fDirection((std::clamp(direction, 1, 8) - 1) % 4 + 1),
      fEased(eased),
      fSpinCentre(spinCentre || direction > 4),
      fDepth(Bounded(depth, 0, 100, 0.5)) {}

double TOverturnEffect::Angle() const {
  double p = Progress();
  // The turn runs from 0 to π over the progress; directions 1 and 3 turn the opposite way.
  double theta = (fEased ? EaseInOut(p) : p) * kPi;
  return fDirection == 1 || fDirection == 3 ? -theta : theta;
}

int TOverturnEffect::Brightness() const {
  // Facing the viewer (|cos| = 1) gives 255; edge-on at a quarter turn gives 100.
  return static_cast<int>(std::lround(std::abs(std::cos(Angle())) * 155 + 100));
}

bool TOverturnEffect::Draw(TTileTarget& target, bool) {
  // Directions 1 and 2 turn about the vertical axis, so the horizontal extent is squeezed.
  bool aboutVertical = fDirection <= 2;
  double w = fArea.Width(), h = fArea.Height();
  double d = (aboutVertical ? w : h) / 2;
  double angle = Angle();
  // s flips past a quarter turn, so half = |cos| × d stays positive, e.g. angle π/3 with d = 100
  // gives half = 50.
  double s = std::abs(angle) < kPi / 2 ? 1 : -1;
  double half = std::cos(angle) * d * s;
  double depth = fDepth;
  // Nothing may come as near as the camera.
  if (fSpinCentre && d > 0) depth = std::min(depth, kNearestToCamera * h / d);
  double z = std::sin(angle) * d * depth * s;
  // About the centre the two ends go to −z and +z. Otherwise one end stays at 0 and the other
  // reaches 2|z|.
  double zFirst = fSpinCentre ? -z : std::abs(z) - z;
  double zSecond = fSpinCentre ? z : z + std::abs(z);
  double shade = Brightness();
  double cx = fArea.Left + w / 2, cy = fArea.Top + h / 2;
  // A point of the slide at fraction f across the turning extent.
  auto place = [&](double u, double v) {
    if (aboutVertical) {
      // f runs 0 ... 1 across the width; a zero width keeps every point at f = 0.
      double f = w > 0 ? (u - fArea.Left) / w : 0;
      return Corner(cx - half + 2 * half * f, v, zFirst + (zSecond - zFirst) * f, u, v, 255, shade);
    }
    double f = h > 0 ? (v - fArea.Top) / h : 0;
    return Corner(u, cy - half + 2 * half * f, zFirst + (zSecond - zFirst) * f, u, v, 255, shade);
  };
  bool ok = true;
  // Each tile is drawn as a single quad, so only its corners are moved.
  for (const TSlideTile& tile : target.Tiles()) {
    double l = tile.Rect.Left, t = tile.Rect.Top, r = tile.Rect.Right, b = tile.Rect.Bottom;
    ok = target.DrawInTile(tile, {place(l, t), place(r, t), place(r, b), place(l, b)}) && ok;
  }
  return ok;
}

// --- swap

TTwoSlidesEffect::TTwoSlidesEffect(int direction, double angle, double distance, double depth)
    : fDirection(std::clamp(direction, 1, 4)),
      fAngle(Bounded(angle, -360, 360, 60) * kPi / 180),
      fDistance(Bounded(distance, 0, 100, 1)),
      fDepth(Bounded(depth, 0, 100, 4)) {}

bool TTwoSlidesEffect::Draw(TTileTarget& target, bool second) {
  double w = fArea.Width(), h = fArea.Height();
  // Both slides use the same eased progress. s runs forward for the first call and backward for
  // the second.
  double q = EaseInOut(Progress());
  // The old slide leaves, the new one comes back, each with its own vector.
  double a = second ? -w : w, b = second ? -h : h;
  double s = second ? 1 - q : q;
  // Directions 1 and 2 keep a horizontal vector (2 reversed); 3 and 4 keep a vertical one (4
  // reversed).
  switch (fDirection) {
    case 1: b = 0; break;
    case 2: a = -a, b = 0; break;
    case 3: a = 0; break;
    default: a = 0, b = -b; break;
  }
  // apart is 0 at both ends and largest at s = 0.5, since sin(π/2) = 1.
  double apart = std::sin(kPi * s) * fDistance, turn = std::sin(s * fAngle);
  double left = fArea.Left, top = fArea.Top;
  // Where a point of the slide (area coordinates) goes, with its depth.
  auto move = [&](double x, double y, double& mx, double& my, double& mz) {
    mx = left + x + a * apart;
    my = top + y + b * apart;
    double t = 0;
    // The tilt falls linearly to zero at the slide's edge on the side of its vector, e.g. for a >
    // 0 it is turn × w at x = 0 and 0 at x = w.
    if (a > 0) t += turn * (a - x);
    if (a < 0) t += turn * x;
    if (b > 0) t += turn * (b - y);
    if (b < 0) t += turn * y;
    mz = s * h * fDepth + t;
  };
  bool reflect = fDirection <= 2;
  const double floorLine = 0.33 * h;  // only the lower two thirds are reflected
  double bottom = fArea.Bottom;
  bool ok = true;
  for (const TSlideTile& tile : target.Tiles()) {
    const double xs[4] = {double(tile.Rect.Left), double(tile.Rect.Right), double(tile.Rect.Right),
                          double(tile.Rect.Left)};
    const double ys[4] = {double(tile.Rect.Top), double(tile.Rect.Top), double(tile.Rect.Bottom),
                          double(tile.Rect.Bottom)};
    // Only tiles reaching below the top third have a reflected part.
    if (reflect && ys[2] - top > floorLine) {
      TPolygon mirrored;
      for (int i = 0; i < 4; ++i) {
        // Corners above the floor line are pulled down onto it, so the copy starts there.
        double y = std::max(ys[i] - top, floorLine);
        double mx, my, mz;
        move(xs[i] - left, y, mx, my, mz);
        // Opacity is 0 at the floor line (0.33 × 192 − 64 is below zero, so it clamps to 0) and
        // 128 at the area's bottom (y = h).
        double alpha = std::clamp(y * 192 / h - 64, 0.0, 255.0);
        // The position is mirrored about the area's bottom, while the texture point stays at top +
        // y.
        mirrored.push_back(Corner(mx, 2 * bottom - my, mz, xs[i], top + y, alpha, 255));
      }
      ok = target.DrawInTile(tile, mirrored) && ok;
    }
    TPolygon quad;
    for (int i = 0; i < 4; ++i) {
      double mx, my, mz;
      move(xs[i] - left, ys[i] - top, mx, my, mz);
      quad.push_back(Corner(mx, my, mz, xs[i], ys[i], 255, 255));
    }
    ok = target.DrawInTile(tile, quad) && ok;
  }
  return ok;
}

}  // namespace viv
