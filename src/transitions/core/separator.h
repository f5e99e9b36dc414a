// Cutting convex polygons along a sorted list of lines of one axis, with
// every vertex field interpolated along the cut edges.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace viv {

// A vertex of a filter's geometry: where it lands (X, Y in target pixels, Z
// the depth), which point of the slide it shows (U, V in target pixels), its
// opacity (0 to 255) and its tint (0 to 255 per channel).
struct TTileVertex {
  float X = 0, Y = 0, Z = 0;
  float U = 0, V = 0;
  float Alpha = 255;
  float R = 255, G = 255, B = 255;

  static constexpr size_t kFields = 9;
  float& Field(size_t i) { return (&X)[i]; }
  float Field(size_t i) const { return (&X)[i]; }
};

// The vertex at t of the way from a to b, every field linear.
TTileVertex Lerp(const TTileVertex& a, const TTileVertex& b, float t);

using TPolygon = std::vector<TTileVertex>;

class T2DSeparator {
 public:
  enum class TAxis { U, V };
  static constexpr float kLowest = -3.4e38f;
  static constexpr float kHighest = 3.4e38f;

  // Cut values are sorted; the sentinels close both ends.
  T2DSeparator(TAxis axis, std::span<const float> cuts);

  // The number of slabs: one more than the cuts.
  size_t SlabCount() const { return fCuts.size() - 1; }
  // Splits a convex polygon into its parts between consecutive cuts; out[i]
  // receives the part in slab i (empty when the polygon misses it).
  void Separate(const TPolygon& polygon, std::vector<TPolygon>& out) const;

 private:
  float Coordinate(const TTileVertex& v) const { return fAxis == TAxis::U ? v.U : v.V; }
  // The part of the polygon on the side of value given by keepAbove.
  void Clip(const TPolygon& in, float value, bool keepAbove, TPolygon& out) const;

  TAxis fAxis;
  std::vector<float> fCuts;  // with the sentinels
};

}  // namespace viv
