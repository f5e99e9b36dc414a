// Shows a dialog modally over the show, in the show's own window: the window
// paints it with a frame and a caption, the engine draws that picture above
// the show (as it draws the show's own dialogs). Keys and clicks go to the
// dialog; the show under it takes no input meanwhile, and the window's other
// events (its redraws, engine reports, a close) go to the owner's handler.
#pragma once

#include <SDL.h>

#include <functional>

#include "image/bitmap.h"
#include "render/device/device.h"
#include "viewer/dialogs/print_dialog.h"

namespace viv {

struct TDialogInShowHost {
  SDL_Window* Window = nullptr;
  double Scale = 1;  // the display's scale factor
  // Puts the dialog's picture at its place in the window's pixels; no
  // picture takes it away.
  std::function<void(TRef<TBitmap>, const TPixelRect&)> Present;
  std::function<void(const SDL_Event&)> OwnerEvent;
  // True when the owner is closing: the dialog ends as cancelled.
  std::function<bool()> Stop;
  // Told once, when the dialog's first picture has gone to the show.
  std::function<void()> Shown;
  // Told on every pass of the wait.
  std::function<void()> Waiting;
};

// Runs until the dialog has ended or the owner stops it, then takes the
// dialog's picture away.
void RunDialogInShow(TDialogModel& dialog, const TDialogInShowHost& host);

}  // namespace viv
