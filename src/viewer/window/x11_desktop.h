// What the player asks of the X11 desktop beyond SDL: the frame the window
// manager puts around a window, whether a compositor runs, dialogs kept over
// their owner, and activating another program's window. Elsewhere (Wayland, no window manager) the
// answers are the plain ones stated per function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/window/window_mode.h"

struct SDL_Window;

namespace viv {

// How long the window manager gets to state a frame.
inline constexpr int32_t kFrameExtentsWaitMs = 500;

// The frame the window manager draws around the window (_NET_FRAME_EXTENTS).
// A window not yet mapped has none yet: the window manager is asked for it
// (_NET_REQUEST_FRAME_EXTENTS) and given up to waitMs to answer. None without
// an X11 window manager that answers.
std::optional<TFrameExtra> WindowManagerFrame(SDL_Window* window, int32_t waitMs);

// Whether a compositing manager draws the desktop: on X11 the owner of the
// selection "_NET_WM_CM_S" + screen number; Wayland always composites; false
// elsewhere.
bool DesktopCompositionOn(SDL_Window* window);

// Marks an unmapped window as a dialog of its owner (WM_TRANSIENT_FOR and the
// dialog window type), so that window managers keep it above the owner, also
// over a full-screen owner. Nothing elsewhere.
void MakeDialogOf(SDL_Window* dialog, SDL_Window* owner);

// Asks the window manager to activate the X11 window with this id (a
// _NET_ACTIVE_WINDOW request on its own connection to the display). False
// when there is no X display to ask.
bool ActivateX11Window(int64_t windowId);

// How the desktop's portals name the window as a parent: "x11:" and its id
// in hexadecimal; empty elsewhere.
std::string X11WindowName(SDL_Window* window);

}  // namespace viv
