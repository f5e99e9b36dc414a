#include "transitions/geometric/page_curl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace viv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSmallestRadius = 2;
// Cylinders of at least this radius get the full number of segments.
constexpr double kLargeRadius = 100;
constexpr int kLargeSegments = 8;
constexpr double kDarkest = 50, kBrightest = 255;
// The drawer's camera stands one area height in front of the slide.
constexpr double kNearestToCamera = 0.8;

// Roll directions by kind 1 ... 8 for each family.
constexpr int kEdgeDirections[8] = {1, 4, 2, 3, 2, 3, 1, 4};
constexpr int kCornerDirections[8] = {5, 7, 8, 6, 8, 6, 5, 7};

}  // namespace

// --- the cylinder

TRoller3::TRoller3(int direction, const TPixelRect& area, double radius, bool pipe)
    : fRadius(std::max(radius, kSmallestRadius)), fTurn(pipe ? 2 * kPi : kPi) {
  static constexpr double kAxes[8][2] = {{1, 0}, {-1, 0}, {0, 1},   {0, -1},
                                         {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  int i = std::clamp(direction, 1, 8) - 1;
  double length = std::hypot(kAxes[i][0], kAxes[i][1]);
  fAxisX = kAxes[i][0] / length;
  fAxisY = kAxes[i][1] / length;
  double low = 0, high = 0;
  bool first = true;
  for (double x : {double(area.Left), double(area.Right)})
    for (double y : {double(area.Top), double(area.Bottom)}) {
      double u = x * fAxisX + y * fAxisY;
      low = first ? u : std::min(low, u);
      high = first ? u : std::max(high, u);
      first = false;
    }
  fStart = high;
  // The cylinder reaches back a radius from the line (a tube also forward).
  fEnd = low - fRadius;
  fSegments =
      fRadius >= kLargeRadius ? kLargeSegments : std::max(3, static_cast<int>(fRadius / 10));
}

void TRoller3::Map(double b, double& along, double& lift, double& angle) const {
  angle = std::min(b / fRadius, fTurn);
  along = fRadius * std::sin(angle) + std::cos(angle) * (b - angle * fRadius);
  lift = (1 - std::cos(angle)) * fRadius;
}

// --- the curl

TRollEffect2::TRollEffect2(int kind, int family, double radius, bool pipe, bool useColour,
                           uint32_t colour, bool useVolume, double volume)
    : fUnroll(kind > 4),
      fRadius(std::isfinite(radius) ? radius : 0),
      fPipe(pipe),
      fUseColour(useColour),
      fColour(colour),
      fUseVolume(useVolume),
      fVolume(std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : 0) {
  int k = std::clamp(kind, 1, 8) - 1;
  fRollDirection = family == kCornerFamily ? kCornerDirections[k] : kEdgeDirections[k];
  // The old slide rolls away over the new one; or the new one unrolls.
  fReverse = !fUnroll;
}

void TRollEffect2::Setup() {
  double w = fArea.Width(), h = fArea.Height();
  // A radius from the show stays within a few area sizes.
  double radius = std::clamp(fRadius, 0.0, 4 * (w + h));
  fRoller = std::make_unique<TRoller3>(fRollDirection, fArea, radius, fPipe);
}

TTileVertex TRollEffect2::Place(const TTileVertex& source, double line) const {
  const TRoller3& roller = *fRoller;
  double b = source.U * roller.AxisX() + source.V * roller.AxisY() - line;
  TTileVertex v = source;
  double along = b, lift = 0, angle = 0;
  if (b > 0) roller.Map(b, along, lift, angle);
  v.X = static_cast<float>(source.U + roller.AxisX() * (along - b));
  v.Y = static_cast<float>(source.V + roller.AxisY() * (along - b));
  double volume = fVolume;
  // What stands out never comes as near as the camera.
  if (fArea.Height() > 0)
    volume = std::min(volume, kNearestToCamera * fArea.Height() / (2 * roller.Radius()));
  v.Z = fUseVolume ? static_cast<float>(-lift * volume) : 0;
  // Lit from the front: the paper facing the viewer is brightest.
  double shade = kDarkest + (kBrightest - kDarkest) * std::abs(std::cos(angle));
  bool back = std::cos(angle) < 0;  // the paper's back faces the viewer
  double r = 255, g = 255, bl = 255;
  if (back && fUseColour) {
    r = fColour >> 16 & 0xFF;
    g = fColour >> 8 & 0xFF;
    bl = fColour & 0xFF;
  }
  v.R = static_cast<float>(r * shade / 255);
  v.G = static_cast<float>(g * shade / 255);
  v.B = static_cast<float>(bl * shade / 255);
  return v;
}

bool TRollEffect2::Draw(TTileTarget& target, bool) {
  if (!fRoller) return false;
  const TRoller3& roller = *fRoller;
  double p = fUnroll ? 1 - Progress() : Progress();
  double line = roller.Start() + (roller.End() - roller.Start()) * p;
  auto ax = static_cast<float>(roller.AxisX()), ay = static_cast<float>(roller.AxisY());
  auto l = static_cast<float>(fArea.Left), t = static_cast<float>(fArea.Top);
  auto r = static_cast<float>(fArea.Right), b = static_cast<float>(fArea.Bottom);
  const TPolygon area{TTileTarget::At(l, t, 255), TTileTarget::At(r, t, 255),
                      TTileTarget::At(r, b, 255), TTileTarget::At(l, b, 255)};
  // The part of the slide between two distances beyond the line.
  auto between = [&](double from, double to) {
    TPolygon part = ClipHalfPlane(area, ax, ay, static_cast<float>(-(line + from)));
    if (std::isfinite(to)) part = ClipHalfPlane(part, -ax, -ay, static_cast<float>(line + to));
    return part;
  };
  auto place = [&](TPolygon part) {
    for (TTileVertex& v : part) v = Place(v, line);
    return part;
  };
  bool ok = true;
  // The flat part first, as it is.
  ok = target.DrawPolygon(ClipHalfPlane(area, -ax, -ay, static_cast<float>(line))) && ok;
  // The cylinder from the slide upwards: each segment drawn over the lower ones.
  struct TSegment {
    double Height;
    TPolygon Part;
  };
  std::vector<TSegment> segments;
  int count = roller.Segments() * static_cast<int>(std::lround(roller.Turn() / kPi));
  double step = roller.Turn() * roller.Radius() / count;
  for (int i = 0; i < count; ++i) {
    TPolygon part = between(i * step, (i + 1) * step);
    if (part.empty()) continue;
    double middle = (i + 0.5) * step / roller.Radius();
    segments.push_back({1 - std::cos(middle), place(std::move(part))});
  }
  std::stable_sort(segments.begin(), segments.end(),
                   [](const TSegment& x, const TSegment& y) { return x.Height < y.Height; });
  for (const TSegment& segment : segments) ok = target.DrawPolygon(segment.Part) && ok;
  // Past a half turn the paper lies turned back over the slide; a closed
  // tube keeps what it has rolled up inside.
  if (!fPipe)
    ok = target.DrawPolygon(place(between(roller.Turn() * roller.Radius(), INFINITY))) && ok;
  return ok;
}

}  // namespace viv
