// The mosaic: tiles of the new slide that fade in one after another in an
// order drawn from a seeded generator, the same order for the same seed.
#pragma once

#include <cstdint>
#include <vector>

#include "transitions/core/draw_filter.h"

namespace viv {

// A linear congruential generator whose values in [0, 1) are made from the
// state's top bits as a float's mantissa.
class TMosaicRandom {
 public:
  explicit TMosaicRandom(uint32_t seed) : fState(seed) {}
  float Next();
  uint32_t State() const { return fState; }

 private:
  uint32_t fState;
};

class TRandomFilter : public TDrawFilter {
 public:
  // Grids are limited to this many columns and rows: tiles of a few pixels
  // on the largest screens, and a frame's worth of quads that stays drawable.
  static constexpr int32_t kMaxCells = 256;

  TRandomFilter(int32_t columns, uint32_t seed, int32_t rows, int32_t appearance);

  bool Draw(TTileTarget& target, bool second) override;
  bool DrawsInPlace() const override { return true; }

  int32_t Columns() const { return fColumns; }
  int32_t Rows() const { return fRows; }
  // The scale the delays are drawn from: 100 × the appearance.
  int32_t Spread() const { return fSpread; }
  // A delay per cell, row by row.
  const std::vector<int32_t>& Delays() const { return fDelays; }

 protected:
  void Setup() override;

 private:
  int32_t fColumns, fRows, fAppearance;
  uint32_t fSeed;
  int32_t fSpread = 0;
  std::vector<int32_t> fDelays;
};

}  // namespace viv
