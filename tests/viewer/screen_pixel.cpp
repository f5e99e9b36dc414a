#include "screen_pixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace viv::test {

uint32_t ScreenPixel(int x, int y) {
  constexpr uint32_t kUnread = 0xFFFFFFFFu;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return kUnread;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  uint32_t pixel = image ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu : kUnread;
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}

}  // namespace viv::test
