// The page curl: the old slide rolls up on a cylinder that travels across
// it, uncovering the new slide beneath (or the new slide unrolls over the
// old one).
#pragma once

#include <cstdint>
#include <memory>

#include "transitions/core/draw_filter.h"

namespace viv {

// The cylinder: where the roll line starts and ends, and where a point of
// the slide goes once it lies beyond the line.
class TRoller3 {
 public:
  // Direction 1 ... 4: the line travels left, right, up, down; 5 ... 8 it
  // travels across a corner (from the right-bottom, left-bottom, left-top,
  // right-top corner).
  TRoller3(int direction, const TPixelRect& area, double radius, bool pipe);

  // The unit vector pointing from the line into the part that rolls.
  double AxisX() const { return fAxisX; }
  double AxisY() const { return fAxisY; }
  double Radius() const { return fRadius; }
  // The turn the paper makes on the cylinder: π, or 2π for a closed tube.
  double Turn() const { return fTurn; }
  // Line positions measured along the axis: at the start nothing rolls, at
  // the end the cylinder has left the area.
  double Start() const { return fStart; }
  double End() const { return fEnd; }
  // Segments of the cylinder per half turn.
  int Segments() const { return fSegments; }

  // A point b beyond the line (along the axis) goes to along beyond it, at
  // the height lift above the slide; angle: how far round the cylinder.
  void Map(double b, double& along, double& lift, double& angle) const;

 private:
  double fAxisX = 1, fAxisY = 0;
  double fRadius, fTurn;
  double fStart = 0, fEnd = 0;
  int fSegments;
};

class TRollEffect2 : public TDrawFilter {
 public:
  static constexpr int kEdgeFamily = 14;    // the line parallel to an edge
  static constexpr int kCornerFamily = 15;  // the line across a corner

  // Kind 1 ... 8 (above 4: the new slide unrolls); radius in pixels (at
  // least 2); colour 0xAARRGGBB shades the paper's back when used; volume:
  // the curl stands out towards the viewer by this factor.
  TRollEffect2(int kind, int family, double radius, bool pipe, bool useColour, uint32_t colour,
               bool useVolume, double volume);

  bool Draw(TTileTarget& target, bool second) override;
  int RollDirection() const { return fRollDirection; }
  bool Unrolls() const { return fUnroll; }
  const TRoller3* Roller() const { return fRoller.get(); }

 protected:
  void Setup() override;

 private:
  TTileVertex Place(const TTileVertex& source, double line) const;

  int fRollDirection;
  bool fUnroll;
  double fRadius;
  bool fPipe, fUseColour;
  uint32_t fColour;
  bool fUseVolume;
  double fVolume;
  std::unique_ptr<TRoller3> fRoller;
};

}  // namespace viv
