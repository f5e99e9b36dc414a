/*
 * Window targets report their drawable size from the packed value the window's thread last stored,
 * else from SDL, and the refresh rate of the window's display.
 */
#include "render/device/draw_target.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace viv {

TPixelRect TWindowTarget::ClientRect() const {
  int64_t told = fClientSize.load();
  if (told >= 0)
    return {0, 0, static_cast<int32_t>(told >> 32), static_cast<int32_t>(told & 0xFFFFFFFF)};
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(fWindow, &width, &height);
  return {0, 0, width, height};
}

void TWindowTarget::SetClientSize(int32_t width, int32_t height) {
  // One atomic value keeps width and height consistent for readers: 800 by 600 packs as 800 << 32
  // | 600, and clamping keeps it apart from the unset -1.
  fClientSize.store((static_cast<int64_t>(std::max(width, 0)) << 32) |
                    static_cast<int64_t>(static_cast<uint32_t>(std::max(height, 0))));
}

int32_t TWindowTarget::RefreshRate() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(fWindow);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return kDefaultRefreshRate;
}

}  // namespace viv
