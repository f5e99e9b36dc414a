/*
 * Splits a convex polygon into slabs between sorted cut values on U or V. It clips the remainder
 * at each cut in turn: the part below goes to the current slab and the part above is carried on to
 * the next.
 */
#include "transitions/core/separator.h"

#include <algorithm>

namespace viv {

TTileVertex Lerp(const TTileVertex& a, const TTileVertex& b, float t) {
  TTileVertex r;
  for (size_t i = 0; i < TTileVertex::kFields; ++i)
    r.Field(i) = a.Field(i) + (b.Field(i) - a.Field(i)) * t;
  return r;
}

T2DSeparator::T2DSeparator(TAxis axis, std::span<const float> cuts) : fAxis(axis) {
  fCuts.reserve(cuts.size() + 2);
  fCuts.push_back(kLowest);
  fCuts.insert(fCuts.end(), cuts.begin(), cuts.end());
  // Only the given cuts are sorted, because the low sentinel is already first and the high one is
  // appended last.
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
      float ca = Coordinate(a), cb = Coordinate(b);
      // ia != ib means a and b lie on opposite sides of value, so cb - ca is never zero here.
      out.push_back(Lerp(a, b, (value - ca) / (cb - ca)));
    }
  }
  // A vertex exactly on the line counts as inside for both sides. A result with fewer than three
  // vertices is dropped.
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
    // Slabs wholly below the polygon are skipped, and the first slab wholly above it ends the
    // loop.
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
