/*
 * Wraps one Xlib connection to the display named by the environment, opened in the constructor and
 * closed in the destructor. Atoms are looked up by name on each call, so callers pass plain
 * strings. Every call that changes the server ends with XSync, so the change has been applied
 * before the test reads anything back. At most one selection-owner window exists at a time; it is
 * created on first ownership and destroyed on release.
 */
#include "x11_probe.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace viv::test {

TX11Probe::TX11Probe() : fDisplay(XOpenDisplay(nullptr)) {}

// The owner window is destroyed first because that needs the connection that is closed next.
TX11Probe::~TX11Probe() {
  ReleaseCompositorSelection();
  if (fDisplay) XCloseDisplay(fDisplay);
}

TXWindow TX11Probe::Root() const { return DefaultRootWindow(fDisplay); }

TXWindow TX11Probe::IdOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

// Asks for index + 1 items from the start of the property. A value comes back only when the data
// is 32-bit and long enough to hold that item. Xlib hands format-32 data to the client as an array
// of long, so the item is read through long*. A missing property or one of another type yields no
// data, and so none.
std::optional<long> TX11Probe::Property(TXWindow window, const char* name, const char* type,
                                        long index) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, name, False), 0, index + 1, False,
                         XInternAtom(fDisplay, type, False), &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count > static_cast<unsigned long>(index))
    value = reinterpret_cast<long*>(data)[index];
  if (data) XFree(data);
  return value;
}

void TX11Probe::DeleteProperty(TXWindow window, const char* name) {
  XDeleteProperty(fDisplay, window, XInternAtom(fDisplay, name, False));
  XSync(fDisplay, False);
}

// Translating the client's own (0, 0) to the root gives its screen position even when a window
// manager has put it inside a frame; the size comes from the window's attributes.
std::vector<int> TX11Probe::Placement(TXWindow window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(fDisplay, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(fDisplay, window, Root(), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

TXWindow TX11Probe::MapWindow() {
  Window window = XCreateSimpleWindow(fDisplay, Root(), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(fDisplay, window);
  XSync(fDisplay, False);
  return window;
}

void TX11Probe::DestroyWindow(TXWindow window) {
  XDestroyWindow(fDisplay, window);
  XSync(fDisplay, False);
}

// Repeated calls reuse the same 1 x 1 window. X drops a selection when its owner window is
// destroyed, which is how the release below gives it up.
void TX11Probe::OwnCompositorSelection() {
  if (!fSelectionOwner)
    fSelectionOwner = XCreateSimpleWindow(fDisplay, Root(), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(fDisplay, XInternAtom(fDisplay, "_NET_WM_CM_S0", False), fSelectionOwner,
                     CurrentTime);
  XSync(fDisplay, False);
}

void TX11Probe::ReleaseCompositorSelection() {
  if (!fSelectionOwner) return;
  XDestroyWindow(fDisplay, fSelectionOwner);
  XSync(fDisplay, False);
  fSelectionOwner = 0;
}

}  // namespace viv::test
