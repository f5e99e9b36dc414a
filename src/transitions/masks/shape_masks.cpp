/*
 * Draws masks that open as a shape grown from a centre point. TCommonFilter::Setup turns the
 * centre fractions into pixels and asks the subclass's Measure for the shape's distance to the
 * area's nearest and farthest points, which give fOffset and fReach. Draw maps progress to a
 * radius across fReach and hands it, with the soft edge width, to EmitBands. Each band that comes
 * back goes to the subclass's DrawBand, which paints quads with one alpha at the inner edge and
 * one at the outer edge. Setup must run before Draw, which reads the centre and fReach.
 */
#include "transitions/masks/shape_masks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viv {
namespace {

// How far a value lies outside a range (0 inside it).
double Outside(double value, double low, double high) {
  // For example, 5 in 0..10 gives 0, -3 gives 3 and 12 gives 2.
  return std::max({low - value, 0.0, value - high});
}

// TTileTarget::At takes floats, so the doubles are narrowed here.
TTileVertex At(double x, double y, double alpha) {
  return TTileTarget::At(static_cast<float>(x), static_cast<float>(y), static_cast<float>(alpha));
}

}  // namespace

// --- the common shape

namespace {
// A centre from the show stays within a few areas of the slide: farther
// away the shapes' polygons would no longer follow their curves closely.
constexpr double kFarthestCentre = 10;
// A NaN or infinite fraction falls back to the middle (0.5). Others are clamped to [-10, 11], so
// 20 becomes 11.
double CentreFraction(double value) {
  return std::isfinite(value) ? std::clamp(value, -kFarthestCentre, 1 + kFarthestCentre) : 0.5;
}
}  // namespace

// fReverse is inherited, so the language allows setting it only in the body, not in the
// initialiser list.
TCommonFilter::TCommonFilter(double x, double y, bool reverse)
    : fX(CentreFraction(x)), fY(CentreFraction(y)) {
  fReverse = reverse;
}

// The centre is recomputed from the current area on each Setup, so a new area moves it.
void TCommonFilter::Setup() {
  fCx = fArea.Left + fArea.Width() * fX;
  fCy = fArea.Top + fArea.Height() * fY;
  double nearest = 0, farthest = 0;
  Measure(nearest, farthest);
  // The radius a band gets is counted from the area's nearest point, so progress 0 starts where
  // the area begins.
  fOffset = nearest;
  // The edge width is added so the soft edge passes the farthest point before the area counts as
  // covered. For example, a circle centred in a 100×100 area has farthest ≈ 70.7, and with an edge
  // of 10 the reach is 80.7.
  fReach = farthest - nearest + fEdge;
}

bool TCommonFilter::Draw(TTileTarget& target, bool) {
  // At progress 0.5 with reach 80.7, r is 40.35. Reversed, r runs from the full reach down to 0.
  double r = Progress() * fReach;
  if (fReverse) r = fReach - r;
  bool ok = true;
  // DrawBand is called before `&& ok`, so one failed band does not skip the later ones.
  EmitBands(r, r - fEdge, fReach, [&](const TBand& band) { ok = DrawBand(target, band) && ok; });
  return ok;
}

// --- circle

void TCircleFilter::Measure(double& nearest, double& farthest) const {
  // dx and dy are how far the centre lies outside the area on each axis, so a centre inside the
  // area gives 0.
  double dx = Outside(fCx, fArea.Left, fArea.Right), dy = Outside(fCy, fArea.Top, fArea.Bottom);
  nearest = std::hypot(dx, dy);
  // The farthest point is the corner at the larger horizontal and the larger vertical distance.
  double fx = std::max(std::abs(fCx - fArea.Left), std::abs(fCx - fArea.Right));
  double fy = std::max(std::abs(fCy - fArea.Top), std::abs(fCy - fArea.Bottom));
  farthest = std::hypot(fx, fy);
}

bool TCircleFilter::DrawBand(TTileTarget& target, const TBand& band) {
  // Twice the segments are used when the centre lies outside the area.
  int segments = fOffset > 0 ? kSegmentsFromOutside : kSegments;
  double step = 2 * std::numbers::pi / segments;
  // The polygon's edges lie outside the circle, so that a full circle
  // really covers the corners it reaches.
  double scale = 1 / std::cos(step / 2);
  // For 128 segments, scale = 1 / cos(π/128) ≈ 1.0003.
  double inner = (fOffset + band.Inner) * scale, outer = (fOffset + band.Outer) * scale;
  // Every band uses the same directions, so that neighbouring bands share
  // their edges exactly and no pixel falls through a crack between them.
  bool ok = true;
  // The first quad starts at angle 0. Each pass reuses the previous end direction as its start.
  double c0 = 1, s0 = 0;
  for (int i = 1; i <= segments; ++i) {
    double angle = i * step;
    double c1 = std::cos(angle), s1 = std::sin(angle);
    ok = target.DrawPolygon({At(fCx + inner * c0, fCy + inner * s0, band.InnerAlpha),
                             At(fCx + outer * c0, fCy + outer * s0, band.OuterAlpha),
                             At(fCx + outer * c1, fCy + outer * s1, band.OuterAlpha),
                             At(fCx + inner * c1, fCy + inner * s1, band.InnerAlpha)}) &&
         ok;
    c0 = c1;
    s0 = s1;
  }
  return ok;
}

// --- diamond

void TRhombFilter::Measure(double& nearest, double& farthest) const {
  // The diamond |dx| + |dy| = r grows with the sum of the axis distances. For a 100×100 area with
  // a central centre, farthest is 50 + 50 = 100.
  nearest = Outside(fCx, fArea.Left, fArea.Right) + Outside(fCy, fArea.Top, fArea.Bottom);
  farthest = std::max(std::abs(fCx - fArea.Left), std::abs(fCx - fArea.Right)) +
             std::max(std::abs(fCy - fArea.Top), std::abs(fCy - fArea.Bottom));
}

// inner and outer are half-diagonals. Each quadrant gets one quad between points on the two axes
// through the centre.
bool TRhombFilter::DrawBand(TTileTarget& target, const TBand& band) {
  double inner = fOffset + band.Inner, outer = fOffset + band.Outer;
  bool ok = true;
  for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
    ok = target.DrawPolygon({At(fCx + sx * inner, fCy, band.InnerAlpha),
                             At(fCx + sx * outer, fCy, band.OuterAlpha),
                             At(fCx, fCy + sy * outer, band.OuterAlpha),
                             At(fCx, fCy + sy * inner, band.InnerAlpha)}) &&
         ok;
  return ok;
}

// --- rectangle with the area's aspect

void TSquareFilter::Measure(double& nearest, double& farthest) const {
  // The rectangle keeps the area's aspect, so vertical distances are scaled into half-width units.
  // In a 200×100 area with a central centre, farthest is max(100, 50 × 2) = 100. A zero height
  // gives aspect 1 instead of a division by zero.
  double aspect = fArea.Height() > 0 ? double(fArea.Width()) / fArea.Height() : 1;
  nearest = std::max(Outside(fCx, fArea.Left, fArea.Right),
                     Outside(fCy, fArea.Top, fArea.Bottom) * aspect);
  farthest = std::max(std::max(std::abs(fCx - fArea.Left), std::abs(fCx - fArea.Right)),
                      std::max(std::abs(fCy - fArea.Top), std::abs(fCy - fArea.Bottom)) * aspect);
}

bool TSquareFilter::DrawBand(TTileTarget& target, const TBand& band) {
  double ratio = fArea.Width() > 0 ? double(fArea.Height()) / fArea.Width() : 1;
  // w1 and w2 are half-widths, and h1 and h2 the matching half-heights.
  double w1 = fOffset + band.Inner, w2 = fOffset + band.Outer;
  double h1 = w1 * ratio, h2 = w2 * ratio;
  double ai = band.InnerAlpha, ao = band.OuterAlpha;
  bool ok = true;
  // Top, right, bottom and left sides of the ring.
  ok = target.DrawPolygon({At(fCx - w2, fCy - h2, ao), At(fCx + w2, fCy - h2, ao),
                           At(fCx + w1, fCy - h1, ai), At(fCx - w1, fCy - h1, ai)}) &&
       ok;
  ok = target.DrawPolygon({At(fCx + w1, fCy - h1, ai), At(fCx + w2, fCy - h2, ao),
                           At(fCx + w2, fCy + h2, ao), At(fCx + w1, fCy + h1, ai)}) &&
       ok;
  ok = target.DrawPolygon({At(fCx - w1, fCy + h1, ai), At(fCx + w1, fCy + h1, ai),
                           At(fCx + w2, fCy + h2, ao), At(fCx - w2, fCy + h2, ao)}) &&
       ok;
  ok = target.DrawPolygon({At(fCx - w2, fCy - h2, ao), At(fCx - w1, fCy - h1, ai),
                           At(fCx - w1, fCy + h1, ai), At(fCx - w2, fCy + h2, ao)}) &&
       ok;
  return ok;
}

// --- lines

void THLines::Measure(double& nearest, double& farthest) const {
  // Only horizontal distance counts, so fOffset stays 0. A centre at x = 30 in 0..100 gives
  // farthest 70.
  nearest = 0;
  farthest = std::max(std::abs(fCx - fArea.Right), std::abs(fCx - fArea.Left));
}

bool THLines::DrawBand(TTileTarget& target, const TBand& band) {
  double top = fArea.Top, bottom = fArea.Bottom;
  double ai = band.InnerAlpha, ao = band.OuterAlpha;
  bool ok = true;
  for (int side : {-1, 1}) {
    // Strips span the area's full height, left of the centre for side −1 and right for +1.
    double inner = fCx + side * band.Inner, outer = fCx + side * band.Outer;
    ok = target.DrawPolygon({At(outer, top, ao), At(inner, top, ai), At(inner, bottom, ai),
                             At(outer, bottom, ao)}) &&
         ok;
  }
  return ok;
}

void TVLines::Measure(double& nearest, double& farthest) const {
  nearest = 0;
  // Mirrors THLines with vertical distances; the strips span the full width.
  farthest = std::max(std::abs(fCy - fArea.Bottom), std::abs(fCy - fArea.Top));
}

bool TVLines::DrawBand(TTileTarget& target, const TBand& band) {
  double left = fArea.Left, right = fArea.Right;
  double ai = band.InnerAlpha, ao = band.OuterAlpha;
  bool ok = true;
  for (int side : {-1, 1}) {
    double inner = fCy + side * band.Inner, outer = fCy + side * band.Outer;
    ok = target.DrawPolygon({At(left, outer, ao), At(right, outer, ao), At(right, inner, ai),
                             At(left, inner, ai)}) &&
         ok;
  }
  return ok;
}

// --- diagonal lines

TDiagLines::TDiagLines(int mode, bool flip, bool reverse)
    : TCommonFilter(0, 0, reverse), fMode(std::clamp(mode, 0, 2)), fFlip(flip) {}

// Group 8 gives mode 1, reversed for kinds 1 and 3. Other groups give mode 0 for kinds 1 and 3 and
// mode 2 otherwise. Kinds above 2 flip, so group 10 kind 4 gives mode 2, flipped and not reversed.
TRef<TDiagLines> TDiagLines::FromGroup(int group, int kind) {
  constexpr int kGates = 8;
  bool flip = kind > 2;
  if (group == kGates) return MakeRef<TDiagLines>(1, flip, kind == 1 || kind == 3);
  return MakeRef<TDiagLines>(kind == 1 || kind == 3 ? 0 : 2, flip, false);
}

void TDiagLines::Setup() {
  int32_t w = fArea.Width(), h = fArea.Height();
  int32_t s = w + h;
  // fO1 is the line's x offset from the left at the top and fO2 its offset at the bottom, h
  // further left, giving a 45° line. For a 300×100 area in mode 1, s = 400, fO1 = 200 and fO2 =
  // 100.
  fO1 = fMode == 0 ? 0 : fMode == 1 ? s / 2 : s;
  fO2 = fO1 - h;
  if (fFlip) std::swap(fO1, fO2);
  // The base Setup still runs to compute fOffset and fReach from Measure.
  TCommonFilter::Setup();
}

void TDiagLines::Measure(double& nearest, double& farthest) const {
  double s = fArea.Width() + fArea.Height();
  nearest = 0;
  // Moving a corner line by w + h sweeps the whole area. Mode 1 grows both ways from the middle,
  // so half of that suffices.
  farthest = fMode == 1 ? s / 2 : s;
}

bool TDiagLines::Strip(TTileTarget& target, const TBand& band, double sign) {
  double left = fArea.Left, top = fArea.Top, bottom = fArea.Bottom;
  // The strip lies between the line shifted by Inner and by Outer; sign −1 grows it leftwards.
  double d1 = sign * band.Inner, d2 = sign * band.Outer;
  return target.DrawPolygon(
      {At(left + fO1 + d1, top, band.InnerAlpha), At(left + fO1 + d2, top, band.OuterAlpha),
       At(left + fO2 + d2, bottom, band.OuterAlpha), At(left + fO2 + d1, bottom, band.InnerAlpha)});
}

bool TDiagLines::DrawBand(TTileTarget& target, const TBand& band) {
  bool ok = true;
  // Mode 0 grows rightwards only, mode 2 leftwards only, and mode 1 both ways.
  if (fMode <= 1) ok = Strip(target, band, 1) && ok;
  if (fMode >= 1) ok = Strip(target, band, -1) && ok;
  return ok;
}

}  // namespace viv
