// Transitions that move whole slides in 3D: the flip that turns a slide
// over about its centre line or an edge, and the swap that moves both
// slides apart, back and forth in depth, with a reflection on the floor.
#pragma once

#include "transitions/core/draw_filter.h"

namespace viv {

// 2p² up to the middle, then 1 − 2(1 − p)²: slow at both ends.
double EaseInOut(double p);

class TOverturnEffect : public TDrawFilter {
 public:
  // Direction kind 1 ... 4 (5 ... 8: about the centre line, as spinCentre);
  // eased: slow at both ends; depth: how far the turning edge goes back,
  // as a fraction of the half extent.
  TOverturnEffect(int direction, bool eased, bool spinCentre, double depth);

  TKind Kind() const override { return TKind::Overturn; }
  bool Draw(TTileTarget& target, bool second) override;
  // The turn at the current progress (radians, signed by the direction).
  double Angle() const;
  // The brightness of the turned slide (0 ... 255).
  int Brightness() const;

 private:
  int fDirection;
  bool fEased, fSpinCentre;
  double fDepth;
};

class TTwoSlidesEffect : public TDrawFilter {
 public:
  // Direction kind 1 ... 4; angle in degrees; distance and depth factors.
  TTwoSlidesEffect(int direction, double angle, double distance, double depth);

  TKind Kind() const override { return TKind::TwoSlides; }
  bool Draw(TTileTarget& target, bool second) override;

 private:
  int fDirection;
  double fAngle, fDistance, fDepth;
};

}  // namespace viv
