/*
 * Dissolves the new slide in cell by cell over a grid. Setup seeds the generator with fSeed and
 * draws one delay per cell, so the same seed gives the same order. Draw maps progress to a
 * threshold k. Each cell's opacity rises over kFadeLength units once k passes that cell's delay.
 */
#include "transitions/masks/random_filter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace viv {
namespace {

constexpr uint32_t kMultiplier = 1664525;
constexpr uint32_t kIncrement = 1013904223;
constexpr uint32_t kOne = 0x3F800000;  // 1.0f
constexpr int32_t kFadeLength = 255;   // units of the spread a tile takes to appear
// Appearance values above this would make the spread overflow.
constexpr int32_t kMaxAppearance = 1000;

}  // namespace

float TMosaicRandom::Next() {
  // Arithmetic wraps modulo 2³² on the unsigned state.
  fState = fState * kMultiplier + kIncrement;
  // The top 23 state bits become the mantissa of a float in [1, 2); subtracting 1 gives [0, 1).
  return std::bit_cast<float>(kOne | fState >> 9) - 1.0f;
}

TRandomFilter::TRandomFilter(int32_t columns, uint32_t seed, int32_t rows, int32_t appearance)
    : fColumns(std::clamp(columns, 1, kMaxCells)),
      fRows(std::clamp(rows, 1, kMaxCells)),
      fAppearance(std::clamp(appearance, 0, kMaxAppearance)),
      fSeed(seed) {}

void TRandomFilter::Setup() {
  // With appearance clamped to 1000 the spread stays at most 100000.
  fSpread = fAppearance * 100;
  TMosaicRandom random(fSeed);
  fDelays.resize(static_cast<size_t>(fColumns) * fRows);
  // Each delay lies in [0, spread), and a spread of 0 makes every delay 0.
  for (int32_t& delay : fDelays) delay = static_cast<int32_t>(random.Next() * fSpread);
}

bool TRandomFilter::Draw(TTileTarget& target, bool) {
  // At progress 0, k = −256 and every wait is at least 256, so nothing is drawn. At progress 1, k
  // = spread and every wait is negative, so every cell is opaque.
  auto k = static_cast<int32_t>(std::trunc(Progress() * (fSpread + 256) - 256));
  double cellWidth = double(fArea.Width()) / fColumns, cellHeight = double(fArea.Height()) / fRows;
  bool ok = true;
  for (int32_t row = 0; row < fRows; ++row)
    for (int32_t column = 0; column < fColumns; ++column) {
      // Delays are stored row by row.
      int32_t wait = fDelays[static_cast<size_t>(row) * fColumns + column] - k;
      if (wait >= kFadeLength) continue;
      // A wait of 100 gives opacity 155; a delay already passed gives full opacity.
      auto alpha = static_cast<float>(wait < 0 ? 255 : 255 - wait);
      auto l = static_cast<float>(fArea.Left + column * cellWidth);
      auto r = static_cast<float>(fArea.Left + (column + 1) * cellWidth);
      auto t = static_cast<float>(fArea.Top + row * cellHeight);
      auto b = static_cast<float>(fArea.Top + (row + 1) * cellHeight);
      ok = target.DrawPolygon({TTileTarget::At(l, t, alpha), TTileTarget::At(r, t, alpha),
                               TTileTarget::At(r, b, alpha), TTileTarget::At(l, b, alpha)}) &&
           ok;
    }
  return ok;
}

}  // namespace viv
