#include "viewer/dialogs/dialog_window.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "viewer/dialogs/dialog_painting.h"
#include "viewer/window/x11_desktop.h"

namespace viv {
namespace {

constexpr int32_t kWaitMs = 20;

}  // namespace

void RunDialogWindow(SDL_Window* owner, TDialogModel& dialog,
                     const std::function<void(const SDL_Event&)>& ownerEvent,
                     const std::function<bool()>& stop,
                     const std::function<void(SDL_Window*)>& shown) {
  TPixelSize size = dialog.Size();
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (owner) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    x = ox + (ow - size.Width) / 2;
    y = oy + (oh - size.Height) / 2;
  }
  SDL_Window* window =
      SDL_CreateWindow(dialog.Caption().c_str(), x, y, size.Width, size.Height,
                       SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
  if (!window) {
    LogLine(std::string("No dialog window: ") + SDL_GetError());
    return;
  }
  uint32_t id = SDL_GetWindowID(window);
  // SDL may make the X window anew for its surface (an accelerated one): ask
  // for the surface first, then mark the window as a dialog of the show's
  // window before it is mapped. Window managers keep it above its owner, also
  // when the owner is full screen (where "always on top" is not enough).
  SDL_GetWindowSurface(window);
  if (owner) MakeDialogOf(window, owner);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  bool dirty = true, told = false;
  while (!dialog.Ended() && !(stop && stop())) {
    if (dirty) {
      TRef<TBitmap> painted = PaintDialog(dialog);
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
          painted->Data(), painted->Width(), painted->Height(), 32,
          static_cast<int>(painted->Stride()), SDL_PIXELFORMAT_ARGB8888);
      if (surface && source) {
        SDL_BlitSurface(source, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(window);
      }
      if (source) SDL_FreeSurface(source);
      dirty = false;
      if (!told && shown) shown(window);
      told = true;
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, kWaitMs)) continue;
    uint32_t target = 0;
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: target = event.key.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: target = event.button.windowID; break;
      case SDL_MOUSEMOTION: target = event.motion.windowID; break;
      case SDL_WINDOWEVENT: target = event.window.windowID; break;
      default: break;
    }
    // The dialog is modal: keys meant for the show's window (the one with the
    // focus when the window manager keeps it there) belong to the dialog.
    if (target != id && event.type != SDL_KEYDOWN && event.type != SDL_KEYUP &&
        event.type != SDL_TEXTINPUT) {
      ownerEvent(event);
      continue;
    }
    if (event.type == SDL_TEXTINPUT) {
      dialog.TypeText(event.text.text);
      dirty = true;
    } else if (event.type == SDL_KEYDOWN) {
      if (auto key = DialogKeyOf(event.key.keysym.sym, event.key.keysym.mod)) dialog.Key(*key);
      dirty = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
      dialog.MousePress(event.button.x, event.button.y);
      dirty = true;
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
      dialog.MouseRelease(event.button.x, event.button.y);
      dirty = true;
    } else if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) dialog.Key(TDialogKey::Escape);
      dirty = true;
    }
  }
  SDL_DestroyWindow(window);
}

}  // namespace viv
