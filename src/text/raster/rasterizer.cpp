/*
 * Turns vector paths into antialiased coverage and paints it in one colour.
 * TRasterHelper::FillPath transforms each path point and feeds it to a TOutline, which flattens
 * curves into straight edges measured in sixteenths of a pixel. FillPath then charges the segments
 * and scan length against the picture's work budget. TRasterizer::Render walks the edges
 * sub-scanline by sub-scanline and hands each row's summed coverage to PaintRow. BeginPaint must
 * come before FillPath, and EndPaint hands over the picture, which lets the helper begin another.
 */
#include "text/raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/picture_limits.h"
#include "text/raster/compositing.h"

namespace viv {
namespace {

// Active edges out of order beyond this are sorted with a full sort rather
// than by insertion.
constexpr int kInsertionSortLimit = 5;

// Rounds half away from zero, as llround does, without the library call the
// scan loop cannot afford. Exact for |value| < 2^52: the fraction is taken
// from the truncated value without rounding error.
int64_t RoundHalfAway(double value) {
  // Truncation toward zero, then one step outward when the remaining fraction reaches a half: 2.5
  // gives 3, −2.5 gives −3, −2.4 gives −2.
  auto whole = static_cast<int64_t>(value);
  double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

int32_t SubPixel(double coordinate) {
  // Pixels to sixteenths: 1.53 becomes round(24.48) = 24.
  return static_cast<int32_t>(RoundHalfAway(coordinate * kSubPixels));
}

// Evaluates the quadratic Bézier at parameter t in its Bernstein form.
struct TQuadratic {
  TRasterPoint P0, P1, P2;
  TRasterPoint operator()(double t) const {
    double u = 1 - t;
    return {u * u * P0.X + 2 * u * t * P1.X + t * t * P2.X,
            u * u * P0.Y + 2 * u * t * P1.Y + t * t * P2.Y};
  }
};

// The cubic counterpart, with weights u³, 3u²t, 3ut² and t³.
struct TCubic {
  TRasterPoint P0, P1, P2, P3;
  TRasterPoint operator()(double t) const {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * P0.X + b * P1.X + c * P2.X + d * P3.X, a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y};
  }
};

}  // namespace

void TOutline::MoveTo(TRasterPoint point) {
  // A new contour first closes the open one, so every contour ends with an edge back to its start.
  if (fOpen) CloseContour();
  fOpen = true;
  fStart = fCurrent = point;
}

void TOutline::LineTo(TRasterPoint point) {
  if (!fOpen) throw ERasterError("TOutline.AddPoint Error: No Start Point or Closed Outline");
  AddEdge(point);
}

// True when every point lies beyond one and the same raster border; a Bézier curve stays inside
// the hull of its points, so the whole curve lies beyond that border too.
bool TOutline::OutsideRaster(std::initializer_list<TRasterPoint> points) const {
  auto all = [&](auto test) { return std::all_of(points.begin(), points.end(), test); };
  return all([](TRasterPoint p) { return p.X < 0; }) ||
         all([&](TRasterPoint p) { return p.X > fWidth; }) ||
         all([](TRasterPoint p) { return p.Y < 0; }) ||
         all([&](TRasterPoint p) { return p.Y > fHeight; });
}

template <class TCurve>
void TOutline::Flatten(const TCurve& curve, double t0, TRasterPoint p0, double t1, TRasterPoint p1,
                       int depth) {
  // Only the ends of a piece are tested. A piece whose ends are under 2 pixels apart in both x and
  // y becomes one edge, even if it bulges between them.
  bool flat = std::abs(p1.X - p0.X) < kFlatChord && std::abs(p1.Y - p0.Y) < kFlatChord;
  // The depth cap bounds the recursion at 31 halvings; the edge limit in AddEdge usually stops a
  // huge curve well before that.
  if (flat || depth >= kMaxCurveHalvings) {
    AddEdge(p1);
    return;
  }
  // The midpoint is evaluated on the whole curve at the middle parameter, so no error builds up
  // from splitting pieces.
  double tm = (t0 + t1) / 2;
  TRasterPoint pm = curve(tm);
  Flatten(curve, t0, p0, tm, pm, depth + 1);
  Flatten(curve, tm, pm, t1, p1, depth + 1);
}

void TOutline::QuadraticTo(TRasterPoint control, TRasterPoint end) {
  if (!fOpen) throw ERasterError("TOutline.AddPoint Error: No Start Point or Closed Outline");
  // A curve wholly beside the raster covers nothing there and winds like its chord.
  if (OutsideRaster({fCurrent, control, end})) return AddEdge(end);
  Flatten(TQuadratic{fCurrent, control, end}, 0, fCurrent, 1, end, 0);
}

void TOutline::CubicTo(TRasterPoint control1, TRasterPoint control2, TRasterPoint end) {
  if (!fOpen) throw ERasterError("TOutline.AddPoint Error: No Start Point or Closed Outline");
  if (OutsideRaster({fCurrent, control1, control2, end})) return AddEdge(end);
  Flatten(TCubic{fCurrent, control1, control2, end}, 0, fCurrent, 1, end, 0);
}

void TOutline::CloseContour() {
  if (!fOpen) return;
  // The closing edge returns to the exact start point, so the up and down crossings of a contour
  // balance.
  AddEdge(fStart);
  fOpen = false;
}

void TOutline::AddEdge(TRasterPoint to) {
  // Both ends are rounded to sixteenths, while fCurrent keeps the exact point, so rounding does
  // not drift along a contour.
  int32_t x0 = SubPixel(fCurrent.X), y0 = SubPixel(fCurrent.Y);
  int32_t x1 = SubPixel(to.X), y1 = SubPixel(to.Y);
  fCurrent = to;
  // Level segments make no edge but cost as much to make: a wide flat curve
  // is cut into millions of them.
  if (fSegments >= kMaxOutlineEdges) throw ERasterError("TOutline: too many edges");
  // Counted before the level test, so level segments also use up the limit and the work budget.
  ++fSegments;
  // An edge that starts and ends on the same sub-scanline crosses none, so it adds neither winding
  // nor coverage.
  if (y0 == y1) return;
  TEdge edge;
  edge.Direction = y1 > y0 ? 1 : -1;
  // Edges are stored top-down; Direction keeps the original sense for the winding count.
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  edge.TopX = x0;
  edge.TopY = y0;
  edge.Height = int64_t{y1} - y0;
  // Example: from (0,0) to (16,32) in sixteenths gives Height 32 and InverseSlope 0.5.
  edge.InverseSlope = static_cast<double>(int64_t{x1} - x0) / static_cast<double>(edge.Height);
  fEdges.push_back(edge);
}

void TRasterizer::Render(const TOutline& outline, int32_t width, int32_t height, bool evenOdd,
                         const TRowPainter& painter) {
  const auto& edges = outline.Edges();
  if (edges.empty() || width <= 0 || height <= 0) return;
  std::vector<const TOutline::TEdge*> order;
  order.reserve(edges.size());
  for (const auto& edge : edges) order.push_back(&edge);
  // Sorting by top, with a stable sort, lets edges join the active list in one forward pass, and
  // edges with equal tops keep their path order.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->TopY < b->TopY; });
  int64_t bottom = 0;
  for (const auto* edge : order)
    bottom = std::max<int64_t>(bottom, int64_t{edge->TopY} + edge->Height);
  const int64_t rasterBottom = int64_t{height} * kSubPixels;
  const int64_t rasterRight = int64_t{width} * kSubPixels;
  // Sub-scanlines above the raster are skipped: the scan starts at the first edge's top or at 0.
  const int64_t first = std::max<int64_t>(0, order.front()->TopY);
  const int64_t last = std::min(bottom, rasterBottom);
  // Every edge lies above the raster or starts below it.
  if (first >= last) return;

  struct TActive {
    int64_t X;
    const TOutline::TEdge* Edge;
  };
  std::vector<TActive> active;
  // Coverage per pixel of the current row. The spans of one sub-scanline do not overlap, so a
  // pixel gains at most 16 per sub-scanline and at most 256 per row, which fits uint16_t.
  std::vector<uint16_t> coverage(static_cast<size_t>(width), 0);
  size_t next = 0;
  // Rows run from the one holding first down to the one holding last; only the first row may begin
  // partway through.
  for (int64_t row = first / kSubPixels; row * kSubPixels < last; ++row) {
    int64_t touchedLeft = width, touchedRight = 0;
    int64_t rowEnd = std::min(row * kSubPixels + kSubPixels, last);
    for (int64_t j = std::max(row * kSubPixels, first); j < rowEnd; ++j) {
      while (next < order.size() && order[next]->TopY <= j) active.push_back({0, order[next++]});
      // An edge's end is exclusive: TopY 0 with Height 32 covers sub-scanlines 0 to 31.
      std::erase_if(active,
                    [j](const TActive& a) { return int64_t{a.Edge->TopY} + a.Edge->Height <= j; });
      // X is taken at the middle of the sub-scanline (+0.5) and recomputed from the edge's top
      // each time, so no stepping error builds up down a tall edge.
      for (TActive& a : active)
        a.X = a.Edge->TopX +
              RoundHalfAway((static_cast<double>(j - a.Edge->TopY) + 0.5) * a.Edge->InverseSlope);
      // Nearly in order from the last sub-scanline: insertion unless too many moved.
      int outOfOrder = 0;
      // Counts adjacent pairs out of order after the x values move.
      for (size_t i = 1; i < active.size(); ++i)
        if (active[i].X < active[i - 1].X) ++outOfOrder;
      auto byX = [](const TActive& a, const TActive& b) { return a.X < b.X; };
      // Insertion sort is near-linear on a list that is almost sorted from the previous
      // sub-scanline; many crossings switch to a full sort.
      if (outOfOrder < kInsertionSortLimit) {
        for (size_t i = 1; i < active.size(); ++i) {
          TActive item = active[i];
          size_t k = i;
          for (; k > 0 && byX(item, active[k - 1]); --k) active[k] = active[k - 1];
          active[k] = item;
        }
      } else {
        std::sort(active.begin(), active.end(), byX);
      }
      // Winding is summed left to right, and the span between edge i and edge i+1 is filled when
      // the fill rule counts it as inside.
      int winding = 0;
      for (size_t i = 0; i + 1 < active.size(); ++i) {
        winding += active[i].Edge->Direction;
        // Two overlapping contours drawn in the same direction give winding 2, which is inside
        // under nonzero and outside under even-odd.
        bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
        if (!inside) continue;
        // Spans are clipped to the raster, so parts left of 0 or right of the width add nothing.
        int64_t left = std::clamp<int64_t>(active[i].X, 0, rasterRight);
        int64_t right = std::clamp<int64_t>(active[i + 1].X, 0, rasterRight);
        if (left >= right) continue;
        // right is exclusive, hence right − 1. Example: left 20 and right 60 touch pixels 1 to 3,
        // which gain 32−20 = 12, then 16, then 60−48 = 12.
        int64_t firstPixel = left / kSubPixels, lastPixel = (right - 1) / kSubPixels;
        touchedLeft = std::min(touchedLeft, firstPixel);
        touchedRight = std::max(touchedRight, lastPixel + 1);
        if (firstPixel == lastPixel) {
          coverage[static_cast<size_t>(firstPixel)] += static_cast<uint16_t>(right - left);
          continue;
        }
        coverage[static_cast<size_t>(firstPixel)] +=
            static_cast<uint16_t>((firstPixel + 1) * kSubPixels - left);
        for (int64_t p = firstPixel + 1; p < lastPixel; ++p)
          coverage[static_cast<size_t>(p)] += kSubPixels;
        coverage[static_cast<size_t>(lastPixel)] +=
            static_cast<uint16_t>(right - lastPixel * kSubPixels);
      }
    }
    // The painter sees only the touched range, which is then zeroed, so the whole buffer is zero
    // again before the next row.
    if (touchedLeft < touchedRight) {
      painter(static_cast<int32_t>(row), static_cast<int32_t>(touchedLeft),
              static_cast<int32_t>(touchedRight), coverage.data());
      std::fill(coverage.begin() + touchedLeft, coverage.begin() + touchedRight, 0);
    }
    // Once every edge has joined and left the active list, the remaining rows can only be empty.
    if (next == order.size() && active.empty()) break;
  }
}

// Counts the sub-scanlines each edge spans within [0, height × 16); edges wholly above or below
// the raster count nothing. FillPath charges this before rendering.
uint64_t TRasterizer::ScanWork(const TOutline& outline, int32_t height) {
  const int64_t bottom = int64_t{height} * kSubPixels;
  uint64_t work = 0;
  for (const auto& edge : outline.Edges()) {
    int64_t top = std::max<int64_t>(edge.TopY, 0);
    int64_t end = std::min<int64_t>(int64_t{edge.TopY} + edge.Height, bottom);
    if (end > top) work += static_cast<uint64_t>(end - top);
  }
  return work;
}

void PaintCoverage(uint32_t* pixel, uint32_t colour, int coverage) {
  // Zero coverage leaves the pixel untouched.
  if (coverage <= 0) return;
  if (coverage >= kFullCoverage) {
    *pixel = colour;
    return;
  }
  // The colour's alpha is scaled by coverage/256: alpha 255 at coverage 128 gives 127.
  uint32_t alpha = ((colour >> 24) * static_cast<uint32_t>(coverage)) >> 8;
  *pixel = CompositeOver((colour & 0xFFFFFF) | alpha << 24, *pixel);
}

void TRasterHelper::BeginPaint(int32_t width, int32_t height, uint32_t fillColour) {
  if (fPicture) throw ERasterError("Previous TRasterHelper.BeginPaint not Closed");
  if (width <= 0 || height <= 0) throw ERasterError("TRasterHelper.BeginPaint: W or H = 0");
  // The bitmap is allocated uninitialized because the fill covers every pixel at once.
  fPicture = MakeRef<TBitmap>(width, height, TPixelFormat::Argb32, TBitmapInit::Uninitialized);
  fPicture->Fill(fillColour);
  // Each picture gets a fresh budget and count; SetWorkBudget called after BeginPaint replaces the
  // budget for this picture.
  fWorkBudget = kMaxRasterWork;
  fWork = 0;
}

void TRasterHelper::AddWork(uint64_t work) {
  fWork += work;
  // The work stays counted after the throw, so later paths of the same picture are measured
  // against the raised total.
  if (fWork > fWorkBudget) throw ERasterWorkError("Picture too complex to draw");
}

TRef<TBitmap> TRasterHelper::EndPaint() {
  if (!fPicture) throw ERasterError("No Previous Call of TRasterHelper.BeginPaint");
  // Moving out leaves fPicture empty, which lets BeginPaint start a new picture.
  return std::move(fPicture);
}

TRasterPoint TRasterHelper::Transformed(const TPathPoint& point) const {
  auto place = [&](double value, double offset) {
    double placed = offset + fTransform.Scale * value;
    // NaN maps to 0, and infinities clamp to ±kMaxRasterCoordinate, which keeps sixteenths within
    // int32_t in SubPixel.
    if (std::isnan(placed)) return 0.0;
    return std::clamp(placed, -kMaxRasterCoordinate, kMaxRasterCoordinate);
  };
  return {place(point.X, fTransform.OffsetX), place(point.Y, fTransform.OffsetY)};
}

void TRasterHelper::PaintRow(int32_t y, int32_t left, int32_t right, const uint16_t* coverage) {
  // Pixels are read and written through memcpy, so no aligned 32-bit access is assumed on the row.
  auto* row = reinterpret_cast<uint8_t*>(fPicture->Row(y));
  for (int32_t x = left; x < right; ++x) {
    // Pixels inside the touched range that gained no coverage are skipped.
    if (!coverage[x]) continue;
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    PaintCoverage(&pixel, fColour, coverage[x]);
    std::memcpy(row + 4 * x, &pixel, 4);
  }
}

void TRasterHelper::BuildOutline(const TPath& path, TOutline& outline) const {
  const size_t n = path.size();
  for (size_t i = 0; i < n;) {
    const TPathPoint& point = path[i];
    // A quadratic takes two consecutive points (control, end) and a cubic three, each marked with
    // the segment's kind; a shorter run throws.
    switch (point.Kind) {
      case kPathMove:
        outline.MoveTo(Transformed(point));
        i += 1;
        break;
      case kPathLine:
        outline.LineTo(Transformed(point));
        i += 1;
        break;
      case kPathQuadratic:
        if (i + 1 >= n || path[i + 1].Kind != kPathQuadratic)
          throw ERasterError("Incomplete quadratic segment");
        outline.QuadraticTo(Transformed(point), Transformed(path[i + 1]));
        i += 2;
        break;
      case kPathCubic:
        if (i + 2 >= n || path[i + 1].Kind != kPathCubic || path[i + 2].Kind != kPathCubic)
          throw ERasterError("Incomplete cubic segment");
        outline.CubicTo(Transformed(point), Transformed(path[i + 1]), Transformed(path[i + 2]));
        i += 3;
        break;
      case kPathEndContour:
        outline.CloseContour();
        i += 1;
        break;
      default: throw ERasterError("Unknown path point kind");
    }
  }
  // Closes a last contour that the path leaves without an end marker.
  outline.CloseContour();
}

void TRasterHelper::FillPath(const TPath& path, bool evenOdd) {
  if (!fPicture) throw ERasterError("No Previous Call of TRasterHelper.BeginPaint");
  // Nothing is drawn and no work is charged for an empty path or one that does not start with a
  // move.
  if (path.empty() || path.front().Kind != kPathMove) return;
  TOutline outline(fPicture->Width(), fPicture->Height());
  try {
    BuildOutline(path, outline);
  } catch (const ERasterError&) {
    // Refused paths cost what they made: many of them must not add up unseen.
    AddWork(outline.Segments());
    throw;
  }
  // The whole cost is charged before Render, so a path over budget throws before any pixel
  // changes.
  AddWork(outline.Segments() + TRasterizer::ScanWork(outline, fPicture->Height()));
  TRasterizer::Render(outline, fPicture->Width(), fPicture->Height(), evenOdd,
                      [this](int32_t y, int32_t left, int32_t right, const uint16_t* coverage) {
                        PaintRow(y, left, right, coverage);
                      });
}

}  // namespace viv
