// Cutting polygons along tile boundaries, with every field interpolated.
#include "transitions/core/separator.h"

#include <gtest/gtest.h>

namespace viv {
namespace {

TTileVertex V(float u, float v, float alpha) {
  TTileVertex t;
  t.X = t.U = u;
  t.Y = t.V = v;
  t.Alpha = alpha;
  return t;
}

TEST(Separator, CutsATriangleIntoSlabsWithInterpolatedAlpha) {
  const float cuts[] = {20, 10};  // sorted by the separator
  T2DSeparator separator(T2DSeparator::TAxis::U, cuts);
  ASSERT_EQ(separator.SlabCount(), 3u);
  // Alpha runs from 0 at u = 0 to 255 at u = 30 along the bottom edge.
  std::vector<TPolygon> parts;
  separator.Separate({V(0, 0, 0), V(30, 0, 255), V(0, 30, 0)}, parts);
  ASSERT_EQ(parts.size(), 3u);
  // Slab 0 (u < 10): a quadrilateral; slab 1: a quadrilateral; slab 2: a triangle.
  EXPECT_EQ(parts[0].size(), 4u);
  EXPECT_EQ(parts[1].size(), 4u);
  EXPECT_EQ(parts[2].size(), 3u);
  for (size_t slab = 0; slab < parts.size(); ++slab)
    for (const TTileVertex& v : parts[slab]) {
      SCOPED_TRACE(slab);
      EXPECT_GE(v.U, slab * 10.0f - 1e-4f);
      EXPECT_LE(v.U, slab * 10.0f + 10 + 1e-4f);
      // On the bottom edge alpha is u × 255 / 30; on the hypotenuse
      // u + v = 30 it is u × 255 / 30 as well; on the left edge 0.
      EXPECT_NEAR(v.Alpha, v.U * 255 / 30, 1e-3);
      EXPECT_FLOAT_EQ(v.X, v.U);  // positions follow the cut too
    }
}

TEST(Separator, APolygonWithinOneSlabStaysWhole) {
  const float cuts[] = {10};
  T2DSeparator separator(T2DSeparator::TAxis::V, cuts);
  std::vector<TPolygon> parts;
  TPolygon square{V(0, 11, 1), V(5, 11, 2), V(5, 15, 3), V(0, 15, 4)};
  separator.Separate(square, parts);
  EXPECT_TRUE(parts[0].empty());
  ASSERT_EQ(parts[1].size(), 4u);
  EXPECT_FLOAT_EQ(parts[1][2].Alpha, 3);
  // Touching a cut is not crossing it.
  separator.Separate({V(0, 0, 0), V(5, 10, 0), V(0, 10, 0)}, parts);
  EXPECT_EQ(parts[0].size(), 3u);
  EXPECT_TRUE(parts[1].empty());
}

}  // namespace
}  // namespace viv
