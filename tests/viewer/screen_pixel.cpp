/*
 * Reads back what the X server actually shows for a window. ScreenArea opens a private display
 * connection, maps a client-area point to root-window coordinates and copies a rectangle of root
 * pixels, masked to 0xRRGGBB. ScreenPixel is the one-pixel case, with 0xFFFFFFFF standing for an
 * area that could not be read.
 */
#include "screen_pixel.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viv::test {

std::vector<uint32_t> ScreenArea(SDL_Window* window, int x, int y, int width, int height) {
  std::vector<uint32_t> area;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Only X11 windows can be read: a non-positive size, a failed info query or any other subsystem
  // returns the empty vector.
  if (width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return area;
  // A connection of its own: the player's threads use SDL's.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return area;
  Window root = DefaultRootWindow(display);
  // Where the server has the window now, not where it was asked to go.
  int rootX = 0, rootY = 0;
  Window child = 0;
  if (XTranslateCoordinates(display, info.info.x11.window, root, x, y, &rootX, &rootY, &child)) {
    // Reading the root window at the translated point takes what the screen shows there, whichever
    // window lies on top.
    XImage* image = XGetImage(display, root, rootX, rootY, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
      area.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
      for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
          area.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return area;
}

uint32_t ScreenPixel(SDL_Window* window, int x, int y) {
  std::vector<uint32_t> pixel = ScreenArea(window, x, y, 1, 1);
  return pixel.empty() ? 0xFFFFFFFFu : pixel.front();
}

}  // namespace viv::test
