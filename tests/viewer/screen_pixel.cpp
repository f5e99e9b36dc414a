#include "screen_pixel.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viv::test {

uint32_t ScreenPixel(SDL_Window* window, int x, int y) {
  constexpr uint32_t kUnread = 0xFFFFFFFFu;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return kUnread;
  // A connection of its own: the player's threads use SDL's.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return kUnread;
  Window root = DefaultRootWindow(display);
  // Where the server has the window now, not where it was asked to go.
  int rootX = 0, rootY = 0;
  Window child = 0;
  uint32_t pixel = kUnread;
  if (XTranslateCoordinates(display, info.info.x11.window, root, x, y, &rootX, &rootY, &child)) {
    XImage* image = XGetImage(display, root, rootX, rootY, 1, 1, AllPlanes, ZPixmap);
    if (image) {
      pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return pixel;
}

}  // namespace viv::test
