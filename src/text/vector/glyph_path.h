// Glyph outlines: contours of lines, quadratic and cubic segments in font units
// (y grows downwards, the baseline at y = 0).
#pragma once

#include <cstdint>
#include <vector>

namespace viv {

// A quadratic segment is two points (control, end); a cubic one three (two
// controls, end). A move starts a contour and closes the previous one.
enum TPathPointKind : int32_t {
  kPathMove = 0,
  kPathLine = 1,
  kPathQuadratic = 2,
  kPathCubic = 3,
  kPathEndContour = 9,
};

struct TPathPoint {
  float X = 0, Y = 0;
  int32_t Kind = kPathMove;
  friend bool operator==(const TPathPoint&, const TPathPoint&) = default;
};

using TPath = std::vector<TPathPoint>;

}  // namespace viv
