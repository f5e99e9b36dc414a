// Masks that open in a shape around a centre point: circles, diamonds,
// rectangles and bands of lines, each with a soft eased edge.
#pragma once

#include "transitions/core/bands.h"
#include "transitions/core/draw_filter.h"

namespace viv {

class TCommonFilter : public TDrawFilter {
 public:
  // The centre as fractions of the area from its left-top corner.
  TCommonFilter(double x, double y, bool reverse);

  bool Draw(TTileTarget& target, bool second) override;
  bool DrawsInPlace() const override { return true; }

  double CentreX() const { return fCx; }
  double CentreY() const { return fCy; }
  // The radius at which the area is fully covered, the edge included.
  double Reach() const { return fReach; }
  // How far the area lies from the centre in the shape's own measure.
  double Offset() const { return fOffset; }

 protected:
  void Setup() override;
  // The shape's distance from the centre to the area and to the area's farthest point.
  virtual void Measure(double& nearest, double& farthest) const = 0;
  virtual bool DrawBand(TTileTarget& target, const TBand& band) = 0;

  double fX, fY;            // fractions
  double fCx = 0, fCy = 0;  // pixels
  double fReach = 0, fOffset = 0;
};

class TCircleFilter : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;
  static constexpr int kSegments = 128;
  static constexpr int kSegmentsFromOutside = 256;

 protected:
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;
};

class TRhombFilter : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;

 protected:
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;
};

class TSquareFilter : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;

 protected:
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;
};

// Two strips on either side of a vertical line through the centre, growing
// left and right.
class THLines : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;

 protected:
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;
};

// The same with a horizontal line, growing up and down.
class TVLines : public TCommonFilter {
 public:
  using TCommonFilter::TCommonFilter;

 protected:
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;
};

// Strips between 45° lines: from the left-top corner (mode 0), from the
// diagonal through the centre outwards (mode 1) or from the right-bottom
// corner (mode 2); flipped, between the left-bottom and right-top corners.
class TDiagLines : public TCommonFilter {
 public:
  TDiagLines(int mode, bool flip, bool reverse);
  // As the effect groups name them: 8 gates, 10 page; kind 1 ... 4.
  static TRef<TDiagLines> FromGroup(int group, int kind);

  int Mode() const { return fMode; }
  bool Flipped() const { return fFlip; }

 protected:
  void Setup() override;
  void Measure(double& nearest, double& farthest) const override;
  bool DrawBand(TTileTarget& target, const TBand& band) override;

 private:
  bool Strip(TTileTarget& target, const TBand& band, double sign);

  int fMode;
  bool fFlip;
  double fO1 = 0, fO2 = 0;
};

}  // namespace viv
