#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "text/raster/compositing.h"
#include "text/raster/rasterizer.h"

namespace viv {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00FFFFFF;

// Coverage k of opaque white over a transparent pixel: alpha 255 × k >> 8.
uint32_t WhiteAt(int coverage) {
  return coverage >= 256 ? kWhite : (static_cast<uint32_t>(255 * coverage) >> 8) << 24 | 0xFFFFFF;
}

TRef<TBitmap> Fill(int32_t width, int32_t height, const TPath& path, bool evenOdd = false,
                   double scale = 1) {
  TRasterHelper raster;
  raster.BeginPaint(width, height, kClear);
  raster.SetColour(kWhite);
  raster.SetTransform({scale, 0, 0});
  raster.FillPath(path, evenOdd);
  return raster.EndPaint();
}

void ExpectCoverage(const TBitmap& picture, const std::vector<std::vector<int>>& coverage) {
  ASSERT_EQ(picture.Height(), static_cast<int32_t>(coverage.size()));
  for (int32_t y = 0; y < picture.Height(); ++y) {
    ASSERT_EQ(picture.Width(), static_cast<int32_t>(coverage[y].size()));
    for (int32_t x = 0; x < picture.Width(); ++x)
      EXPECT_EQ(picture.Pixel(x, y), WhiteAt(coverage[y][x])) << "pixel " << x << "," << y;
  }
}

TPath Polygon(std::initializer_list<std::pair<float, float>> points) {
  TPath path;
  for (auto [x, y] : points) path.push_back({x, y, path.empty() ? kPathMove : kPathLine});
  return path;
}

TEST(Rasterizer, SquareOnWholePixels) {
  auto picture = Fill(4, 4, Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
  ExpectCoverage(*picture, {{0, 0, 0, 0}, {0, 256, 256, 0}, {0, 256, 256, 0}, {0, 0, 0, 0}});
}

TEST(Rasterizer, SquareOnHalfPixels) {
  // x from 0.5 to 2.5, y from 0.5 to 1.5: 8 sub-columns or sub-rows at each edge.
  auto picture = Fill(3, 2, Polygon({{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 1.5f}, {0.5f, 1.5f}}));
  ExpectCoverage(*picture, {{64, 128, 64}, {64, 128, 64}});
}

TEST(Rasterizer, TriangleDiagonal) {
  // The hypotenuse from (4,0) to (0,4) crosses sub-scanline j at 63 - j
  // sub-columns, so each diagonal pixel gets 15 + 14 + ... + 0 = 120.
  auto picture = Fill(4, 4, Polygon({{0, 0}, {4, 0}, {0, 4}}));
  ExpectCoverage(*picture,
                 {{256, 256, 256, 120}, {256, 256, 120, 0}, {256, 120, 0, 0}, {120, 0, 0, 0}});
}

TEST(Rasterizer, ScaledAndClippedAtTheEdges) {
  // A square twice the raster, scaled by 2 and hanging over every side.
  auto picture = Fill(2, 2, Polygon({{-1, -1}, {3, -1}, {3, 3}, {-1, 3}}), false, 2);
  ExpectCoverage(*picture, {{256, 256}, {256, 256}});
}

TEST(Rasterizer, WindingRules) {
  // Two nested squares drawn the same way round: nonzero fills the inner one,
  // even-odd leaves it empty.
  TPath path = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  TPath inner = Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  path.insert(path.end(), inner.begin(), inner.end());
  auto nonzero = Fill(4, 4, path, false);
  auto evenOdd = Fill(4, 4, path, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      bool hole = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(nonzero->Pixel(x, y), kWhite);
      EXPECT_EQ(evenOdd->Pixel(x, y), hole ? kClear : kWhite);
    }
}

TEST(Rasterizer, CurvesFlattenAtMidpoints) {
  struct TCase {
    std::string Name;
    TPath Path;
    // Edge end points in 1/16 pixel, in drawing order.
    std::vector<std::pair<int32_t, int32_t>> Points;
  };
  // Quadratic (0,4) (0,0) (4,0): t = 1/2 gives (1,1), t = 1/4 (0.25,2.25),
  // t = 3/4 (2.25,0.25); every chord then is under 2 pixels.
  // Cubic (0,0) (0,4) (4,4) (4,0): t = 1/2 gives (2,3), 1/4 (0.625,2.25),
  // 1/8 (0.171875,1.3125), 3/4 (3.375,2.25), 7/8 (3.828125,1.3125).
  const TCase kCases[] = {
      {"quadratic",
       {{0, 4, kPathMove}, {0, 0, kPathQuadratic}, {4, 0, kPathQuadratic}},
       {{0, 64}, {4, 36}, {16, 16}, {36, 4}, {64, 0}}},
      {"cubic",
       {{0, 0, kPathMove}, {0, 4, kPathCubic}, {4, 4, kPathCubic}, {4, 0, kPathCubic}},
       {{0, 0}, {3, 21}, {10, 36}, {32, 48}, {54, 36}, {61, 21}, {64, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOutline outline(8, 8);
    outline.MoveTo({c.Path[0].X, c.Path[0].Y});
    if (c.Path[1].Kind == kPathQuadratic)
      outline.QuadraticTo({c.Path[1].X, c.Path[1].Y}, {c.Path[2].X, c.Path[2].Y});
    else
      outline.CubicTo({c.Path[1].X, c.Path[1].Y}, {c.Path[2].X, c.Path[2].Y},
                      {c.Path[3].X, c.Path[3].Y});
    outline.CloseContour();
    // Horizontal pieces leave no edge; every other piece is one edge.
    std::vector<TOutline::TEdge> expected;
    for (size_t i = 0; i < c.Points.size(); ++i) {
      auto [x0, y0] = c.Points[i];
      auto [x1, y1] = c.Points[(i + 1) % c.Points.size()];
      if (y0 == y1) continue;
      TOutline::TEdge edge;
      edge.Direction = y1 > y0 ? 1 : -1;
      if (y1 < y0) std::swap(x0, x1), std::swap(y0, y1);
      edge.TopX = x0;
      edge.TopY = y0;
      edge.Height = int64_t{y1} - y0;
      edge.InverseSlope = static_cast<double>(x1 - x0) / (y1 - y0);
      expected.push_back(edge);
    }
    ASSERT_EQ(outline.Edges().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(outline.Edges()[i].TopX, expected[i].TopX);
      EXPECT_EQ(outline.Edges()[i].TopY, expected[i].TopY);
      EXPECT_EQ(outline.Edges()[i].Height, expected[i].Height);
      EXPECT_EQ(outline.Edges()[i].Direction, expected[i].Direction);
      EXPECT_DOUBLE_EQ(outline.Edges()[i].InverseSlope, expected[i].InverseSlope);
    }
  }
}

TEST(Rasterizer, CurveCoverage) {
  // The quadratic above closed through (4,4): the pixels wholly right of and
  // below its flattened polygon are full, pixel (0,0) lies wholly outside it
  // (the polygon reaches x = 1 at y = 1 and runs right of that above).
  TPath path = {
      {0, 4, kPathMove}, {0, 0, kPathQuadratic}, {4, 0, kPathQuadratic}, {4, 4, kPathLine}};
  auto picture = Fill(4, 4, path);
  for (auto [x, y] :
       {std::pair{3, 3}, {2, 2}, {3, 1}, {1, 3}, {2, 3}, {3, 2}, {2, 1}, {1, 2}, {1, 1}})
    EXPECT_EQ(picture->Pixel(x, y), kWhite) << x << "," << y;
  EXPECT_EQ(picture->Pixel(0, 0), kClear);
  for (auto [x, y] : {std::pair{0, 2}, {0, 3}, {3, 0}, {1, 0}, {0, 1}}) {
    uint32_t alpha = picture->Pixel(x, y) >> 24;
    EXPECT_GT(alpha, 0u) << x << "," << y;
    EXPECT_LT(alpha, 255u) << x << "," << y;
  }
}

TEST(Rasterizer, PathsThatDrawNothingOrFail) {
  // Not starting with a move: nothing.
  auto picture = Fill(2, 2, {{0, 0, kPathLine}, {2, 0, kPathLine}, {2, 2, kPathLine}});
  ExpectCoverage(*picture, {{0, 0}, {0, 0}});
  TRasterHelper raster;
  raster.BeginPaint(2, 2, kClear);
  TPath closedThenLine = {{0, 0, kPathMove},
                          {2, 0, kPathLine},
                          {2, 2, kPathLine},
                          {0, 0, kPathEndContour},
                          {0, 2, kPathLine}};
  EXPECT_THROW(
      {
        try {
          raster.FillPath(closedThenLine);
        } catch (const ERasterError& e) {
          EXPECT_STREQ(e.what(), "TOutline.AddPoint Error: No Start Point or Closed Outline");
          throw;
        }
      },
      ERasterError);
  EXPECT_THROW(raster.FillPath({{0, 0, kPathMove}, {1, 1, kPathQuadratic}}), ERasterError);
  EXPECT_THROW(raster.FillPath({{0, 0, kPathMove}, {1, 1, 7}}), ERasterError);
  // Nothing of a refused path reached the picture.
  auto untouched = raster.EndPaint();
  ExpectCoverage(*untouched, {{0, 0}, {0, 0}});
}

TEST(Rasterizer, HugeAndInvalidCoordinatesAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Clamped to ±67108864 with NaN as 0: (-M,-M) (M,0) (M,M) (0,3). Between
  // y = 0 and 2 the left side runs near x = y - 3 and the right one at x = M,
  // so the whole raster is inside.
  auto picture = Fill(2, 2, Polygon({{-inf, -1e30f}, {inf, nan}, {1e30f, inf}, {nan, 3}}));
  ExpectCoverage(*picture, {{256, 256}, {256, 256}});
}

TEST(Rasterizer, WorkIsBoundedPerPicture) {
  // A 2 x 2 square makes 4 segments, and its two upright edges cross 32
  // sub-scanlines each: 4 + 64 = 68.
  const TPath square = Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  struct TCase {
    uint64_t Budget;
    bool Drawn;
  };
  for (const TCase& c : {TCase{68, true}, TCase{67, false}}) {
    TRasterHelper raster;
    raster.BeginPaint(2, 2, kClear);
    raster.SetColour(kWhite);
    raster.SetWorkBudget(c.Budget);
    if (c.Drawn) {
      raster.FillPath(square);
    } else {
      EXPECT_THROW(raster.FillPath(square), ERasterWorkError);
    }
    EXPECT_EQ(raster.Work(), 68u);
    auto picture = raster.EndPaint();
    int full = c.Drawn ? 256 : 0;
    ExpectCoverage(*picture, {{full, full}, {full, full}});
  }
  // Only what lies inside the raster is scanned: the same square half above it.
  TRasterHelper raster;
  raster.BeginPaint(2, 2, kClear);
  raster.SetTransform({1, 0, -1});
  raster.FillPath(square);
  EXPECT_EQ(raster.Work(), 4u + 2 * 16);
  // Each picture has its own budget.
  raster.EndPaint();
  raster.BeginPaint(2, 2, kClear);
  EXPECT_EQ(raster.Work(), 0u);
}

TEST(Rasterizer, LevelSegmentsCountTowardsTheEdgeLimit) {
  // A flat curve across the whole clamped range halves into 2^26 level
  // segments that make no edge; they are refused past the limit instead of
  // being made one by one.
  TRasterHelper raster;
  raster.BeginPaint(2, 2, kClear);
  raster.SetWorkBudget(std::numeric_limits<uint64_t>::max());
  TPath flat = {{-6e7f, 1, kPathMove}, {0, 1, kPathQuadratic}, {6e7f, 1, kPathQuadratic}};
  EXPECT_THROW(raster.FillPath(flat), ERasterError);
  EXPECT_EQ(raster.Work(), kMaxOutlineEdges);
}

TEST(Rasterizer, PaintErrors) {
  struct TCase {
    int32_t Width, Height;
  };
  for (auto c : {TCase{0, 5}, TCase{5, 0}, TCase{-1, -1}}) {
    TRasterHelper raster;
    try {
      raster.BeginPaint(c.Width, c.Height, 0);
      ADD_FAILURE() << "no error";
    } catch (const ERasterError& e) {
      EXPECT_STREQ(e.what(), "TRasterHelper.BeginPaint: W or H = 0");
    }
  }
  TRasterHelper raster;
  try {
    raster.EndPaint();
    ADD_FAILURE() << "no error";
  } catch (const ERasterError& e) {
    EXPECT_STREQ(e.what(), "No Previous Call of TRasterHelper.BeginPaint");
  }
  raster.BeginPaint(1, 1, 0);
  try {
    raster.BeginPaint(1, 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const ERasterError& e) {
    EXPECT_STREQ(e.what(), "Previous TRasterHelper.BeginPaint not Closed");
  }
  EXPECT_TRUE(raster.EndPaint());
}

TEST(Compositing, EdgeValues) {
  struct TCase {
    std::string Name;
    uint32_t Source, Destination, Result;
  };
  const TCase kCases[] = {
      {"source alpha 0 leaves", 0x00FF0000, 0x80123456, 0x80123456},
      {"source alpha 255 replaces", 0xFF00FF00, 0x80123456, 0xFF00FF00},
      {"empty destination takes the source", 0x40102030, 0x00FFFFFF, 0x40102030},
      // b = 255: d + a (s - d) / 256, truncated towards zero.
      {"opaque destination, up", 0x80FF0000, 0xFF000000, 0xFF7F0000},
      {"opaque destination, down", 0x8000FF00, 0xFFFFFF00, 0xFF80FF00},
      {"opaque destination, mixed", 0x80000000, 0xFFFF00FF, 0xFF800080},
      // f = 128 + 128 - 64 = 192, 65536 / 192 = 341; channel 255 over 0:
      // 341 × 128 × 255 / 65536 = 169; 0 over 255: b d = 32640, /256 = 127,
      // 32640 + 128 × (0 - 127) = 16384, × 341 / 65536 = 85.
      {"both half", 0x80FF0000, 0x8000FFFF, 0xC0A95555},
      // f = 1 + 1 - 0 = 2: 32768 × (255 + 255) / 65536 = 255.
      {"both nearly clear", 0x01FFFFFF, 0x01FFFFFF, 0x02FFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CompositeOver(c.Source, c.Destination), c.Result);
  }
}

TEST(Compositing, CoveragePainting) {
  uint32_t pixel = 0x00000000;
  PaintCoverage(&pixel, 0x80FF0000, 256);
  EXPECT_EQ(pixel, 0x80FF0000u);  // full coverage sets the colour exactly
  pixel = 0xFF00FF00;
  PaintCoverage(&pixel, 0x80FF0000, 256);
  EXPECT_EQ(pixel, 0x80FF0000u);
  // Half coverage twice composites (alpha 127, then f = 254 - 63 = 191)
  // rather than adding up to full.
  pixel = 0x00FFFFFF;
  PaintCoverage(&pixel, kWhite, 128);
  EXPECT_EQ(pixel, 0x7FFFFFFFu);
  PaintCoverage(&pixel, kWhite, 128);
  EXPECT_EQ(pixel, 0xBFFFFFFFu);
  PaintCoverage(&pixel, kWhite, 0);
  EXPECT_EQ(pixel, 0xBFFFFFFFu);
}

}  // namespace
}  // namespace viv
