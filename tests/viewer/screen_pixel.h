// What the X server's screen shows: the pixels a viewer sees of a window, not a
// capture the player made for a test.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace viv::test {

// The colour (0xRRGGBB) the screen shows at (x, y) of the window's client
// area, where the X server has put it; 0xFFFFFFFF when it cannot be read.
uint32_t ScreenPixel(SDL_Window* window, int x, int y);

// The colours (0xRRGGBB, rows from the top) of a width x height area whose top
// left corner is (x, y) of the window's client area; empty when unread.
std::vector<uint32_t> ScreenArea(SDL_Window* window, int x, int y, int width, int height);

}  // namespace viv::test
