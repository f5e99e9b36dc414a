// Transitions that sweep the new slide in by turning a soft edge: a clock
// hand about the area's centre, and a broom about a pivot outside the area.
#pragma once

#include "transitions/core/draw_filter.h"

namespace viv {

class TClockEffect : public TDrawFilter {
 public:
  // Reverse: the hand turns counter-clockwise.
  TClockEffect(double x, double y, bool reverse);

  bool Draw(TTileTarget& target, bool second) override;
  // The soft edge's width as a turn of the hand (radians).
  double EdgeAngle() const { return fEdgeAngle; }
  bool Mirrored() const { return fMirror; }

 protected:
  void Setup() override;

 private:
  double fX, fY;
  bool fMirror;  // turns the other way; both slides keep their drawing order
  double fEdgeAngle = 0;
};

class TBroomEffect : public TDrawFilter {
 public:
  enum TSide { Up = 1, Right, Down, Left, UpRight, DownRight, DownLeft, UpLeft };
  // Kind 1 ... 8 the pivot's side, 9 ... 16 the same sweeping back; reach:
  // the pivot's distance from the area (pixels).
  TBroomEffect(int kind, double reach);

  bool Draw(TTileTarget& target, bool second) override;
  TSide Side() const { return fSide; }
  bool Backwards() const { return fBackwards; }
  double PivotX() const { return fPivotX; }
  double PivotY() const { return fPivotY; }
  // The directions from the pivot between which the area lies, and the soft edge's angle.
  double FirstAngle() const { return fFirst; }
  double LastAngle() const { return fLast; }
  double EdgeAngle() const { return fEdgeAngle; }

 protected:
  void Setup() override;

 private:
  TSide fSide;
  bool fBackwards;
  double fReach;
  double fPivotX = 0, fPivotY = 0, fFirst = 0, fLast = 0, fEdgeAngle = 0, fRadius = 0;
};

}  // namespace viv
