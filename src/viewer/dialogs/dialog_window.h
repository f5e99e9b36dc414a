// Shows a dialog modally in a small window of its own, drawn by the player
// (texts through its own text renderer), centred over the main window: for
// the times when no show is there to draw it over. The main window stays
// responsive meanwhile: its events go to the owner's handler.
#pragma once

#include <SDL.h>

#include <functional>

#include "viewer/dialogs/print_dialog.h"

namespace viv {

// Runs until the dialog has ended, its window is closed (a cancel), or
// `stop` says the owner is closing. ownerEvent gets every event that is not
// the dialog's; it is called on this thread. shown, if set, is told the
// dialog's window once it is first drawn.
void RunDialogWindow(SDL_Window* owner, TDialogModel& dialog,
                     const std::function<void(const SDL_Event&)>& ownerEvent,
                     const std::function<bool()>& stop,
                     const std::function<void(SDL_Window*)>& shown = nullptr);

}  // namespace viv
