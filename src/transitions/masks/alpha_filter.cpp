/*
 * Draws the whole area as one quad with the same opacity, progress × 255 clamped to 0 ... 255, at
 * every corner; e.g. progress 0.5 gives 127.5.
 */
#include "transitions/masks/alpha_filter.h"

#include <algorithm>

namespace viv {

bool TAlphaFilter::Draw(TTileTarget& target, bool) {
  auto alpha = static_cast<float>(std::clamp(Progress() * 255, 0.0, 255.0));
  auto l = static_cast<float>(fArea.Left), t = static_cast<float>(fArea.Top);
  auto r = static_cast<float>(fArea.Right), b = static_cast<float>(fArea.Bottom);
  return target.DrawPolygon({TTileTarget::At(l, t, alpha), TTileTarget::At(r, t, alpha),
                             TTileTarget::At(r, b, alpha), TTileTarget::At(l, b, alpha)});
}

}  // namespace viv
