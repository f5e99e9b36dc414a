// What the X server's screen shows: the pixels a viewer sees of a window, not a
// capture the player made for a test.
#pragma once

#include <cstdint>

namespace viv::test {

// The colour (0xRRGGBB) at (x, y) of the default screen of $DISPLAY;
// 0xFFFFFFFF when it cannot be read.
uint32_t ScreenPixel(int x, int y);

}  // namespace viv::test
