// The cross-fade: the new slide over the old with an opacity that follows the progress.
#pragma once

#include "transitions/core/draw_filter.h"

namespace viv {

class TAlphaFilter : public TDrawFilter {
 public:
  bool Draw(TTileTarget& target, bool second) override;
  bool DrawsInPlace() const override { return true; }
};

}  // namespace viv
