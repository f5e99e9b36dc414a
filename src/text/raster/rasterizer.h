// The antialiasing rasterizer: outlines scan-converted with 16 sub-scanlines
// per pixel row and 1/16-pixel edges, painted in one colour onto a 32-bit
// picture with straight alpha.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "base/exceptions.h"
#include "image/bitmap.h"
#include "text/vector/glyph_path.h"

namespace viv {

VIV_DECLARE_EXCEPTION(ERasterError, TCommonException);
// A picture whose paths together would take too long to draw.
VIV_DECLARE_EXCEPTION(ERasterWorkError, ERasterError);

inline constexpr int32_t kSubPixels = 16;
inline constexpr int32_t kFullCoverage = kSubPixels * kSubPixels;
// Transformed coordinates are clamped to this many pixels either way.
inline constexpr double kMaxRasterCoordinate = 67108864.0;
inline constexpr int kMaxCurveHalvings = 31;
// A curve is cut until its chord is shorter than this in x and in y (pixels).
inline constexpr double kFlatChord = 2.0;
// The most segments one path may make, level ones included; more is refused
// (the path is not drawn).
inline constexpr size_t kMaxOutlineEdges = size_t{1} << 21;
// The work one picture may take: every segment made counts once, and every
// sub-scanline an edge crosses inside the raster once more. A screenful of
// text stays below a few million; a stored glyph of 200,000 tall edges would
// take minutes. At most about a second of drawing.
inline constexpr uint64_t kMaxRasterWork = uint64_t{1} << 25;

struct TRasterPoint {
  double X = 0, Y = 0;
};

// The edges of one path in 1/16 pixel.
class TOutline {
 public:
  TOutline(int32_t width, int32_t height) : fWidth(width), fHeight(height) {}
  void MoveTo(TRasterPoint point);
  // Raises "TOutline.AddPoint Error: No Start Point or Closed Outline" when no
  // contour is open.
  void LineTo(TRasterPoint point);
  void QuadraticTo(TRasterPoint control, TRasterPoint end);
  void CubicTo(TRasterPoint control1, TRasterPoint control2, TRasterPoint end);
  // Back to the contour's start; the next point must start a new contour.
  void CloseContour();
  // Every segment made so far, level ones included.
  size_t Segments() const { return fSegments; }

  struct TEdge {
    int32_t TopX = 0, TopY = 0;  // 1/16 pixel
    int64_t Height = 0;          // sub-scanlines covered (up to 2^31)
    int32_t Direction = 0;       // +1 down, -1 up
    double InverseSlope = 0;     // 1/16 pixel of x per sub-scanline
  };
  const std::vector<TEdge>& Edges() const { return fEdges; }

 private:
  void AddEdge(TRasterPoint to);
  bool OutsideRaster(std::initializer_list<TRasterPoint> points) const;
  template <class TCurve>
  void Flatten(const TCurve& curve, double t0, TRasterPoint p0, double t1, TRasterPoint p1,
               int depth);

  int32_t fWidth, fHeight;
  std::vector<TEdge> fEdges;
  size_t fSegments = 0;
  bool fOpen = false;
  TRasterPoint fStart, fCurrent;
};

// Scan-converts an outline row by row: rows of coverage 0 … 256 handed to the painter.
class TRasterizer {
 public:
  using TRowPainter =
      std::function<void(int32_t y, int32_t left, int32_t right, const uint16_t* coverage)>;
  // coverage[x] for x in [left, right).
  static void Render(const TOutline& outline, int32_t width, int32_t height, bool evenOdd,
                     const TRowPainter& painter);
  // The sub-scanlines the edges cross inside a raster of that height: the
  // scan's work, known before it starts.
  static uint64_t ScanWork(const TOutline& outline, int32_t height);
};

// An affine point transformation: p -> offset + scale × p.
struct TPointTransform {
  double Scale = 1;
  double OffsetX = 0, OffsetY = 0;
};

class TRasterHelper {
 public:
  // Raises "TRasterHelper.BeginPaint: W or H = 0" for an empty size and
  // "Previous TRasterHelper.BeginPaint not Closed" while a picture is open.
  // The picture's work budget starts at kMaxRasterWork.
  void BeginPaint(int32_t width, int32_t height, uint32_t fillColour);
  void SetWorkBudget(uint64_t budget) { fWorkBudget = budget; }
  uint64_t Work() const { return fWork; }
  void SetColour(uint32_t colour) { fColour = colour; }
  uint32_t Colour() const { return fColour; }
  void SetTransform(const TPointTransform& transform) { fTransform = transform; }
  // A path that does not begin with a move draws nothing. Raises
  // ERasterWorkError, drawing nothing of the path, when the picture's work
  // would pass its budget; the work of a refused path counts too.
  void FillPath(const TPath& path, bool evenOdd = false);
  // Raises "No Previous Call of TRasterHelper.BeginPaint" without a picture.
  TRef<TBitmap> EndPaint();
  TBitmap* Picture() const { return fPicture.Get(); }

 private:
  TRasterPoint Transformed(const TPathPoint& point) const;
  void BuildOutline(const TPath& path, TOutline& outline) const;
  void AddWork(uint64_t work);
  void PaintRow(int32_t y, int32_t left, int32_t right, const uint16_t* coverage);

  TRef<TBitmap> fPicture;
  uint32_t fColour = 0xFFFFFFFF;
  TPointTransform fTransform;
  uint64_t fWorkBudget = kMaxRasterWork;
  uint64_t fWork = 0;
};

// Sets a pixel of full coverage to the colour; composites any other coverage
// k with the colour's alpha × k / 256 over it.
void PaintCoverage(uint32_t* pixel, uint32_t colour, int coverage);

}  // namespace viv
