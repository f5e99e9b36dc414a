// How the player's dialogs look: the client area with its items, focus and
// check mark, and, where no window manager frames the dialog (drawn over the
// show), a border and a caption bar around it. Also the keys a dialog takes.
#pragma once

#include <SDL.h>

#include <optional>

#include "image/bitmap.h"
#include "viewer/dialogs/print_dialog.h"

namespace viv {

// The dialog's client area: its background, items, focus and check mark.
TRef<TBitmap> PaintDialog(const TDialogModel& dialog);

// The frame of a dialog drawn over the show, in pixels at the display's scale.
struct TDialogFrame {
  static constexpr int32_t kBorder = 1, kCaption = 24;  // unscaled
  int32_t Border = kBorder;
  int32_t Caption = kCaption;  // the caption bar's height, below the top border
  TPixelSize Outer;            // the whole framed picture
  // Where the client area begins in the framed picture.
  int32_t ClientLeft() const { return Border; }
  int32_t ClientTop() const { return Border + Caption; }
};
TDialogFrame DialogFrameOf(const TDialogModel& dialog, double scale);

// The framed dialog: border, caption bar with the caption, client area.
TRef<TBitmap> PaintFramedDialog(const TDialogModel& dialog, const TDialogFrame& frame);

// Where a framed dialog goes in a window's client area: centred (half the
// space left on each side, rounded towards zero), its top left corner never
// outside the window.
TPixelRect DialogPlace(TPixelSize outer, TPixelSize client);

// The SDL key of a dialog key, if it is one (Shift+Tab goes back).
std::optional<TDialogKey> DialogKeyOf(SDL_Keycode key, uint16_t modifiers);

}  // namespace viv
