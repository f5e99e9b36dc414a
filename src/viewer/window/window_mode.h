// Display modes of the main window: full screen, a window with border, a
// window without border; where the window goes and how large it is. The
// placement is a pure computation over the monitors' rectangles, so that every
// case can be checked without a display; two thin functions read the monitors
// from SDL and apply a placement to an SDL window.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "project/ini_tree.h"
#include "render/device/device.h"

struct SDL_Window;

namespace viv {

enum class WindowMode : int32_t { FullScreen = 0, Bordered = 1, Borderless = 2 };

inline constexpr int32_t kDefaultWindowWidth = 640;
inline constexpr int32_t kDefaultWindowHeight = 480;

struct TWindowRequest {
  WindowMode Mode = WindowMode::FullScreen;
  int32_t Width = kDefaultWindowWidth;  // client size of the window modes
  int32_t Height = kDefaultWindowHeight;
};

// The mode a show asks for when it is first opened: [Main] "opt_scr_full"
// (default 1) equal to 1 is full screen; otherwise a window of "opt_scr_width"
// x "opt_scr_height" (640 x 480; a side that is no size keeps its default),
// borderless unless "opt_withoutborder" reads false.
TWindowRequest WindowRequestOf(const TIniSection* main);

struct TMonitor {
  TPixelRect Bounds;
  bool Primary = false;
};

// The command-line switches that place the window.
struct TPlacementSwitches {
  bool DesktopAlign = false;       // "desktopalign": the whole desktop
  std::optional<int64_t> Display;  // "display": 1-based monitor number
  bool Resize = false;             // "resize": a bordered window can be resized
};

// What a border and caption add around the client area of a bordered window.
struct TFrameExtra {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Left + Right; }
  int32_t Height() const { return Top + Bottom; }
};

enum class TBorderStyle { None, Fixed, Resizable };

struct TWindowPlacement {
  TBorderStyle Border = TBorderStyle::None;
  TPixelSize Client;
  TPixelRect WindowBounds;  // with the frame
  TPixelRect ClientBounds;  // on the desktop
  bool FullScreen = false;
  // The monitor the target area was taken from (0-based); none for the whole desktop.
  std::optional<int32_t> MonitorIndex;
  TPixelRect TargetArea;
};

// The monitor used without "desktopalign": the valid "display" number, else the
// primary one (searched from the last monitor down to the second, else the
// first). None only without monitors.
std::optional<int32_t> TargetMonitor(const std::vector<TMonitor>& monitors,
                                     std::optional<int64_t> display);

// Sizes and centres the window for (w, h, mode). A window that does not fit
// the target area with its frame is scaled down, keeping its proportions.
TWindowPlacement ApplyWindowMode(int32_t w, int32_t h, WindowMode mode,
                                 const std::vector<TMonitor>& monitors,
                                 const TPlacementSwitches& switches, const TFrameExtra& frame);

// The monitors as SDL reports them. SDL has no "primary" flag: display 0 is the
// primary one on X11 (SDL puts the RandR primary output first) and on Wayland.
std::vector<TMonitor> SdlMonitors();

// Applies a placement to a window: border and resizability, full screen on the
// target monitor (SDL_WINDOW_FULLSCREEN when exclusive is allowed and wanted,
// else SDL_WINDOW_FULLSCREEN_DESKTOP), or size and position of the client area.
void ApplyPlacement(SDL_Window* window, const TWindowPlacement& placement, bool exclusive);

// The frame extra of a window with border, as the window manager draws it; a
// zero frame when the window has none yet (not mapped) or SDL cannot tell.
TFrameExtra SdlFrameExtra(SDL_Window* window);

}  // namespace viv
