#include "transitions/core/separator.h"

#include <algorithm>

namespace viv {

TTileVertex Lerp(const TTileVertex& a, const TTileVertex& b, float t) {
  TTileVertex r;
  for (size_t i = 0; i < TTileVertex::kFields; ++i)
    r.Field(i) = a.Field(i) + (b.Field(i) - a.Field(i)) * t;
  return r;
}

TPolygon ClipHalfPlane(const TPolygon& polygon, float a, float b, float c) {
  TPolygon out;
  auto side = [&](const TTileVertex& v) { return a * v.U + b * v.V + c; };
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TTileVertex& p = polygon[i];
    const TTileVertex& q = polygon[(i + 1) % polygon.size()];
    float sp = side(p), sq = side(q);
    if (sp >= 0) out.push_back(p);
    if ((sp >= 0) != (sq >= 0)) out.push_back(Lerp(p, q, sp / (sp - sq)));
  }
  if (out.size() < 3) out.clear();
  return out;
}

T2DSeparator::T2DSeparator(TAxis axis, std::span<const float> cuts) : fAxis(axis) {
  fCuts.reserve(cuts.size() + 2);
  fCuts.push_back(kLowest);
  fCuts.insert(fCuts.end(), cuts.begin(), cuts.end());
  std::sort(fCuts.begin() + 1, fCuts.end());
  fCuts.push_back(kHighest);
}

void T2DSeparator::Clip(const TPolygon& in, float value, bool keepAbove, TPolygon& out) const {
  out.clear();
  auto inside = [&](const TTileVertex& v) {
    return keepAbove ? Coordinate(v) >= value : Coordinate(v) <= value;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const TTileVertex& a = in[i];
    const TTileVertex& b = in[(i + 1) % in.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) {
      // Interpolated from the lower end, so that the polygons on both sides
      // of an edge get the very same point.
      const TTileVertex& low = Coordinate(a) < Coordinate(b) ? a : b;
      const TTileVertex& high = &low == &a ? b : a;
      float cl = Coordinate(low), ch = Coordinate(high);
      out.push_back(Lerp(low, high, (value - cl) / (ch - cl)));
    }
  }
  if (out.size() < 3) out.clear();
}

void T2DSeparator::Separate(const TPolygon& polygon, std::vector<TPolygon>& out) const {
  out.assign(SlabCount(), {});
  if (polygon.size() < 3) return;
  float low = kHighest, high = kLowest;
  for (const TTileVertex& v : polygon) {
    low = std::min(low, Coordinate(v));
    high = std::max(high, Coordinate(v));
  }
  TPolygon rest = polygon, part, next;
  for (size_t slab = 0; slab < SlabCount(); ++slab) {
    float from = fCuts[slab], to = fCuts[slab + 1];
    if (to <= low) continue;
    if (from >= high) break;
    if (high <= to) {  // the rest lies wholly in this slab
      out[slab] = std::move(rest);
      return;
    }
    Clip(rest, to, false, part);
    Clip(rest, to, true, next);
    out[slab] = std::move(part);
    part = {};
    rest.swap(next);
    if (rest.empty()) return;
  }
}

}  // namespace viv
