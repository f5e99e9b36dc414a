// What the X server says about windows, for the window tests: properties,
// where a window is, test windows of their own, and the selection that marks
// a compositing manager. Xlib's names stay out of the tests (its macros
// clash with ours).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace viv::test {

using TXWindow = unsigned long;

class TX11Probe {
 public:
  TX11Probe();
  ~TX11Probe();
  TX11Probe(const TX11Probe&) = delete;
  TX11Probe& operator=(const TX11Probe&) = delete;
  bool Connected() const { return fDisplay != nullptr; }

  TXWindow Root() const;
  static TXWindow IdOf(SDL_Window* window);
  // Item `index` of a 32-bit property of type "CARDINAL", "WINDOW" or the
  // property's own name ("WM_STATE"); none when it is not there.
  std::optional<long> Property(TXWindow window, const char* name, const char* type, long index = 0);
  void DeleteProperty(TXWindow window, const char* name);
  // The window's client area on the root: x, y, width, height.
  std::vector<int> Placement(TXWindow window);
  // A mapped 100 x 100 window of the test's own.
  TXWindow MapWindow();
  void DestroyWindow(TXWindow window);
  // Owns the selection "_NET_WM_CM_S0" (as a compositing manager does) until
  // released.
  void OwnCompositorSelection();
  void ReleaseCompositorSelection();

 private:
  ::_XDisplay* fDisplay = nullptr;
  TXWindow fSelectionOwner = 0;
};

}  // namespace viv::test
