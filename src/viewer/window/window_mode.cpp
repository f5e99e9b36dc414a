#include "viewer/window/window_mode.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

constexpr int32_t kFullScreenOption = 1;

int32_t SideOrDefault(const TIniSection* main, std::string_view key, int32_t defaultValue) {
  int32_t side = main ? main->ReadInteger(key, defaultValue) : defaultValue;
  return side > 0 ? side : defaultValue;
}

TPixelRect Union(const std::vector<TMonitor>& monitors) {
  TPixelRect all = monitors.front().Bounds;
  for (const TMonitor& monitor : monitors) {
    all.Left = std::min(all.Left, monitor.Bounds.Left);
    all.Top = std::min(all.Top, monitor.Bounds.Top);
    all.Right = std::max(all.Right, monitor.Bounds.Right);
    all.Bottom = std::max(all.Bottom, monitor.Bounds.Bottom);
  }
  return all;
}

int32_t RoundedSide(double side) {
  // At least one pixel: a frame larger than the monitor leaves no room at all.
  return static_cast<int32_t>(std::max(1.0, std::round(side)));
}

}  // namespace

TWindowRequest WindowRequestOf(const TIniSection* main) {
  TWindowRequest request;
  int32_t full = main ? main->ReadInteger("opt_scr_full", kFullScreenOption) : kFullScreenOption;
  if (full == kFullScreenOption) {
    // Full screen takes the size of the screen it lands on.
    request.Mode = WindowMode::FullScreen;
    request.Width = 0;
    request.Height = 0;
    return request;
  }
  request.Width = SideOrDefault(main, "opt_scr_width", kDefaultWindowWidth);
  request.Height = SideOrDefault(main, "opt_scr_height", kDefaultWindowHeight);
  bool borderless = main ? main->ReadBool("opt_withoutborder", true) : true;
  request.Mode = borderless ? WindowMode::Borderless : WindowMode::Bordered;
  return request;
}

std::optional<int32_t> TargetMonitor(const std::vector<TMonitor>& monitors,
                                     std::optional<int64_t> display) {
  auto count = static_cast<int64_t>(monitors.size());
  if (count == 0) return std::nullopt;
  if (display && *display >= 1 && *display <= count) return static_cast<int32_t>(*display - 1);
  for (int64_t i = count - 1; i >= 1; --i)
    if (monitors[static_cast<size_t>(i)].Primary) return static_cast<int32_t>(i);
  return 0;
}

TWindowPlacement ApplyWindowMode(int32_t w, int32_t h, WindowMode mode,
                                 const std::vector<TMonitor>& monitors,
                                 const TPlacementSwitches& switches, const TFrameExtra& frame) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  TWindowPlacement placement;
  // 1. Border style.
  if (mode == WindowMode::Bordered)
    placement.Border = switches.Resize ? TBorderStyle::Resizable : TBorderStyle::Fixed;
  placement.FullScreen = mode == WindowMode::FullScreen;

  // 2. Target area. Without any monitor the window keeps its own size at the
  // origin.
  if (monitors.empty()) {
    placement.TargetArea = {0, 0, w, h};
  } else if (switches.DesktopAlign) {
    placement.TargetArea = Union(monitors);
  } else {
    placement.MonitorIndex = TargetMonitor(monitors, switches.Display);
    placement.TargetArea = monitors[static_cast<size_t>(*placement.MonitorIndex)].Bounds;
  }
  const TPixelRect& area = placement.TargetArea;

  // 3. Client size and frame.
  TPixelSize client =
      placement.FullScreen ? TPixelSize{area.Width(), area.Height()} : TPixelSize{w, h};
  TFrameExtra extra = mode == WindowMode::Bordered ? frame : TFrameExtra{};

  // 4. Scale down to fit, frame included.
  int64_t outerWidth = int64_t{client.Width} + extra.Width();
  int64_t outerHeight = int64_t{client.Height} + extra.Height();
  if (outerWidth > area.Width() || outerHeight > area.Height()) {
    double scale = std::min(double(area.Height() - extra.Height()) / client.Height,
                            double(area.Width() - extra.Width()) / client.Width);
    client = {RoundedSide(client.Width * scale), RoundedSide(client.Height * scale)};
  }
  placement.Client = client;

  // 5. Centre (integer halves round towards zero).
  int32_t outerW = client.Width + extra.Width();
  int32_t outerH = client.Height + extra.Height();
  int32_t left = area.Left + (area.Width() - outerW) / 2;
  int32_t top = area.Top + (area.Height() - outerH) / 2;
  placement.WindowBounds = {left, top, left + outerW, top + outerH};
  placement.ClientBounds = {left + extra.Left, top + extra.Top, left + extra.Left + client.Width,
                            top + extra.Top + client.Height};
  return placement;
}

std::vector<TMonitor> SdlMonitors() {
  std::vector<TMonitor> monitors;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    // Indexes stay SDL's display indexes: a display without bounds stays in
    // the list, empty.
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) r = {};
    monitors.push_back({{r.x, r.y, r.x + r.w, r.y + r.h}, i == 0});
  }
  return monitors;
}

TFrameExtra SdlFrameExtra(SDL_Window* window) {
  TFrameExtra extra;
  if (!window ||
      SDL_GetWindowBordersSize(window, &extra.Top, &extra.Left, &extra.Bottom, &extra.Right) != 0)
    return {};
  return extra;
}

void ApplyPlacement(SDL_Window* window, const TWindowPlacement& placement, bool exclusive) {
  if (!window) return;
  const TPixelRect& client = placement.ClientBounds;
  // Full screen belongs to one display; a window spanning the whole desktop
  // is a borderless window over all of it instead.
  bool sdlFullScreen = placement.FullScreen && placement.MonitorIndex.has_value();
  // A full-screen window leaves full screen before it is placed anew, unless
  // it stays on its display.
  bool isFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (isFullScreen &&
      (!sdlFullScreen || SDL_GetWindowDisplayIndex(window) != *placement.MonitorIndex))
    SDL_SetWindowFullscreen(window, 0);
  SDL_SetWindowBordered(window, placement.Border == TBorderStyle::None ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(window,
                         placement.Border == TBorderStyle::Resizable ? SDL_TRUE : SDL_FALSE);
  // Placed before full screen: SDL takes the display for full screen from where
  // the window is.
  SDL_SetWindowSize(window, client.Width(), client.Height());
  SDL_SetWindowPosition(window, client.Left, client.Top);
  if (sdlFullScreen)
    SDL_SetWindowFullscreen(window,
                            exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace viv
