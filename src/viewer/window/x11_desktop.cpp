/*
 * Reaches past SDL to the X11 connection and window id behind an SDL window and talks to the
 * window manager through root-window client messages and window properties. Most functions start
 * from X11WindowOf and fall back to their plain answer when the window is not on X11.
 * WindowManagerFrame reads _NET_FRAME_EXTENTS, and when it is missing it sends a request through
 * SendToRoot and polls the property until a deadline. ActivateX11Window opens its own display
 * connection instead of using SDL's, and X11WindowName reads SDL's window info directly.
 */
#include "viewer/window/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace viv {
namespace {

// The four longs of _NET_FRAME_EXTENTS come in this order; ReadFrameExtents reorders them into
// TFrameExtra's Left, Top, Right, Bottom.
constexpr long kFrameExtentsItems = 4;  // left, right, top, bottom
// With the default 500 ms wait this allows at most about 100 reads of the property.
constexpr auto kFramePoll = std::chrono::milliseconds(5);
// _NET_ACTIVE_WINDOW source indication: a pager or taskbar, which window
// managers obey (an application's own request may be refused as focus
// stealing).
constexpr long kSourcePager = 2;

// Both values are SDL's; nothing here closes the connection.
struct TX11Window {
  Display* Connection = nullptr;
  Window Id = 0;
};

// SDL checks the version that SDL_VERSION writes, so info.version must be set before the call;
// none for a null window, a failed query or another subsystem such as Wayland.
std::optional<TX11Window> X11WindowOf(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return TX11Window{info.info.x11.display, info.info.x11.window};
}

std::optional<TFrameExtra> ReadFrameExtents(const TX11Window& w, Atom extents) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(w.Connection, w.Id, extents, 0, kFrameExtentsItems, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) != Success)
    return std::nullopt;
  std::optional<TFrameExtra> frame;
  // An absent property comes back with type None and count 0, so only a complete, well-typed
  // property gives a frame; otherwise the caller polls again.
  if (data && type == XA_CARDINAL && format == 32 && count == kFrameExtentsItems) {
    // Format 32 properties come as longs.
    const long* values = reinterpret_cast<const long*>(data);
    // Example: extents {2, 2, 30, 2} give Left 2, Top 30, Right 2, Bottom 2, so Width() is 4 and
    // Height() is 32.
    frame = TFrameExtra{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[2]),
                        static_cast<int32_t>(values[1]), static_cast<int32_t>(values[3])};
  }
  // Xlib's buffer is freed whenever one was returned, including when its type or format was
  // rejected.
  if (data) XFree(data);
  return frame;
}

// The window manager selects substructure redirection on the root window, so requests sent there
// with these masks reach it; `about` names the window the request concerns.
void SendToRoot(Display* display, Window about, Atom message, const long (&values)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = values[i];
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

std::optional<TFrameExtra> WindowManagerFrame(SDL_Window* window, int32_t waitMs) {
  auto w = X11WindowOf(window);
  if (!w) return std::nullopt;
  Atom extents = XInternAtom(w->Connection, "_NET_FRAME_EXTENTS", False);
  if (auto frame = ReadFrameExtents(*w, extents)) return frame;
  Atom request = XInternAtom(w->Connection, "_NET_REQUEST_FRAME_EXTENTS", False);
  // The request itself carries no data, so all five longs are zero.
  SendToRoot(w->Connection, w->Id, request, {0, 0, 0, 0, 0});
  XFlush(w->Connection);
  // The answer is a property change; SDL's own event queue is left alone, the
  // property is read until it is there.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // XSync waits for a server round trip, so a property the window manager set before it is
    // visible to the next read.
    XSync(w->Connection, False);
    if (auto frame = ReadFrameExtents(*w, extents)) return frame;
    std::this_thread::sleep_for(kFramePoll);
  }
  // When waitMs is zero or negative the loop never runs, so only the read before the request
  // counted.
  return std::nullopt;
}

bool DesktopCompositionOn(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "wayland") return true;
  auto w = X11WindowOf(window);
  if (!w) return false;
  // For screen 0 the selection is "_NET_WM_CM_S0".
  std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(w->Connection));
  Atom selection = XInternAtom(w->Connection, name.c_str(), False);
  return XGetSelectionOwner(w->Connection, selection) != None;
}

void MakeDialogOf(SDL_Window* dialog, SDL_Window* owner) {
  auto d = X11WindowOf(dialog);
  auto o = X11WindowOf(owner);
  if (!d || !o) return;
  XSetTransientForHint(d->Connection, d->Id, o->Id);
  Atom type = XInternAtom(d->Connection, "_NET_WM_WINDOW_TYPE", False);
  Atom dialogType = XInternAtom(d->Connection, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  // Replaces the window type with a single 32-bit atom.
  XChangeProperty(d->Connection, d->Id, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialogType), 1);
  // Flushed so both properties reach the server before the window is mapped.
  XFlush(d->Connection);
}

// Uses a fresh connection because the target window belongs to another program; XSync sends the
// message before the connection closes.
bool ActivateX11Window(int64_t windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  SendToRoot(display, static_cast<Window>(windowId), active, {kSourcePager, CurrentTime, 0, 0, 0});
  XSync(display, False);
  XCloseDisplay(display);
  // True only says the request went out, not that the window manager obeyed it.
  return true;
}

std::string X11WindowName(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  char name[32];
  // A window id of 0x3a00007 gives "x11:3a00007"; 32 bytes hold "x11:", 16 hex digits and the
  // terminator.
  std::snprintf(name, sizeof name, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
  return name;
}

}  // namespace viv
