#include "viewer/dialogs/dialog_in_show.h"

#include "viewer/dialogs/dialog_painting.h"

namespace viv {
namespace {

constexpr int32_t kWaitMs = 20;

TPixelSize DrawableSize(SDL_Window* window) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  return {width, height};
}

// A point of the window (SDL's window units) in the dialog's client area.
void ToClient(SDL_Window* window, const TPixelRect& place, const TDialogFrame& frame, int32_t& x,
              int32_t& y) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  TPixelSize drawable = DrawableSize(window);
  // Where window units and pixels differ (a scaled display), pixels count.
  if (width > 0 && height > 0) {
    x = static_cast<int32_t>(int64_t{x} * drawable.Width / width);
    y = static_cast<int32_t>(int64_t{y} * drawable.Height / height);
  }
  x -= place.Left + frame.ClientLeft();
  y -= place.Top + frame.ClientTop();
}

}  // namespace

void RunDialogInShow(TDialogModel& dialog, const TDialogInShowHost& host) {
  const uint32_t id = SDL_GetWindowID(host.Window);
  const TDialogFrame frame = DialogFrameOf(dialog, host.Scale);
  // The pointer shows while the dialog waits for a click, whatever the show
  // asked for.
  const int cursor = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  TPixelRect place;
  bool dirty = true, told = false;
  while (!dialog.Ended() && !(host.Stop && host.Stop())) {
    if (dirty) {
      place = DialogPlace(frame.Outer, DrawableSize(host.Window));
      host.Present(PaintFramedDialog(dialog, frame), place);
      dirty = false;
      if (!told && host.Shown) host.Shown();
      told = true;
    }
    if (host.Waiting) host.Waiting();
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, kWaitMs)) continue;
    switch (event.type) {
      case SDL_KEYDOWN:
        if (auto key = DialogKeyOf(event.key.keysym.sym, event.key.keysym.mod)) {
          dialog.Key(*key);
          dirty = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) break;
        int32_t x = event.button.x, y = event.button.y;
        ToClient(host.Window, place, frame, x, y);
        if (event.type == SDL_MOUSEBUTTONDOWN)
          dialog.MousePress(x, y);
        else
          dialog.MouseRelease(x, y);
        dirty = true;
        break;
      }
      // The show under a modal dialog takes no input.
      case SDL_TEXTINPUT:
        dialog.TypeText(event.text.text);
        dirty = true;
        break;
      case SDL_KEYUP:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEWHEEL:
      case SDL_TEXTEDITING: break;
      case SDL_WINDOWEVENT:
        // A window of another size puts the dialog in its middle again.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) dirty = true;
        host.OwnerEvent(event);
        break;
      default: host.OwnerEvent(event); break;
    }
  }
  host.Present(nullptr, {});
  SDL_ShowCursor(cursor);
}

}  // namespace viv
