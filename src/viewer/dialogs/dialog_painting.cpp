/*
 * Turns a TDialogModel into an ARGB bitmap and maps SDL keys onto dialog keys. PaintDialog fills
 * the face colour, then draws each item in list order by its kind: label, edit with caret, button,
 * or check box. Text is sized from the item's height, and the focused item's edge uses the focus
 * colour. DialogFrameOf derives the scaled border, caption and outer size; PaintFramedDialog draws
 * that frame and copies PaintDialog's picture inside it; DialogPlace centres the result in a
 * window. The text helpers lay a line out at scale 1 and derive the drawing scale from that, so
 * the caret and the drawn text share one scale.
 */
#include "viewer/dialogs/dialog_painting.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_layout.h"
#include "text/layout/text_producer.h"
#include "text/raster/compositing.h"

namespace viv {
namespace {

constexpr uint32_t kFace = 0xFFF0F0F0, kButton = 0xFFE1E1E1, kEdge = 0xFFADADAD;
constexpr uint32_t kFocusEdge = 0xFF0078D7, kTextColour = 0xFF000000, kBoxFace = 0xFFFFFFFF;
constexpr double kTextShare = 0.5;  // of an item's height
// The frame over the show: a caption bar as light as the face, an edge
// dark enough to stand out from any slide.
constexpr uint32_t kCaptionFace = 0xFFFFFFFF, kOuterEdge = 0xFF5A5A5A;
constexpr double kCaptionTextShare = 0.5;  // of the caption bar's height

// Clips r to the picture on every side, so a rectangle partly outside draws only the overlap. An
// empty or inverted rectangle draws nothing.
void FillRect(TBitmap& picture, const TPixelRect& r, uint32_t colour) {
  for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, picture.Height()); ++y)
    for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, picture.Width()); ++x)
      picture.SetPixel(x, y, colour);
}

// Paints four bands of `width` pixels inside r's edges. The side bands span the full height, so
// the corners are painted twice; a width of half r's size or more fills r.
void Frame(TBitmap& picture, const TPixelRect& r, uint32_t colour, int32_t width) {
  FillRect(picture, {r.Left, r.Top, r.Right, r.Top + width}, colour);
  FillRect(picture, {r.Left, r.Bottom - width, r.Right, r.Bottom}, colour);
  FillRect(picture, {r.Left, r.Top, r.Left + width, r.Bottom}, colour);
  FillRect(picture, {r.Right - width, r.Top, r.Right, r.Bottom}, colour);
}

// The width of a line of text at scale 1 (0 for none).
double TextWidth(const std::string& text) {
  if (text.empty()) return 0;
  // Any exception from layout gives 0, so the caret then stays at the edit's left inset.
  try {
    return LayOutText(*MakeSimpleVectorText({}, {text}), 0, 1).Width;
  } catch (const std::exception&) {
    return 0;
  }
}

// The scale DrawText draws a line at: as high as `height`, never wider than r.
double TextScale(const std::string& text, const TPixelRect& r, int32_t height) {
  if (text.empty()) return 0;
  try {
    TTextLayout unit = LayOutText(*MakeSimpleVectorText({}, {text}), 0, 1);
    if (!(unit.Height > 0)) return 0;
    // Takes the smaller of the height fit and the width fit, with the width floored at 1. Example:
    // a layout 10 high and 80 wide, height 12 and r 48 wide give min(1.2, 0.6) = 0.6.
    return std::min(height / unit.Height, r.Width() / std::max(1.0, unit.Width));
  } catch (const std::exception&) {
    return 0;
  }
}

// One line of text, as high as `height` pixels, its left edge at x (or
// centred in the rectangle), centred vertically.
void DrawText(TBitmap& picture, const std::string& text, const TPixelRect& r, int32_t height,
              bool centred) {
  if (text.empty()) return;
  try {
    auto vector = MakeSimpleVectorText({}, {text});
    TTextLayout unit = LayOutText(*vector, 0, 1);
    if (!(unit.Height > 0)) return;
    TTextProducer producer;
    producer.SetVectorText(vector);
    TRenderTextOptions options;
    options.Colour = kTextColour;
    // The text colour with its alpha byte cleared, so pixels around the glyphs composite as
    // transparent.
    options.Background = kTextColour & 0x00FFFFFF;
    // Same formula as TextScale, so PaintDialog's caret lines up with the text drawn here.
    options.Scale = std::min(height / unit.Height, r.Width() / std::max(1.0, unit.Width));
    TRef<TBitmap> drawn = producer.RenderBitmap(options);
    if (!drawn) return;
    // Integer division; a line wider than r gets a negative offset and is clipped per pixel below.
    int32_t left = centred ? r.Left + (r.Width() - drawn->Width()) / 2 : r.Left;
    int32_t top = r.Top + (r.Height() - drawn->Height()) / 2;
    for (int32_t y = 0; y < drawn->Height(); ++y)
      for (int32_t x = 0; x < drawn->Width(); ++x) {
        int32_t tx = left + x, ty = top + y;
        if (tx < 0 || ty < 0 || tx >= picture.Width() || ty >= picture.Height()) continue;
        // Composites over the existing pixel, so the face or box colour shows through around the
        // glyphs.
        picture.SetPixel(tx, ty, CompositeOver(drawn->Pixel(x, y), picture.Pixel(tx, ty)));
      }
  } catch (const std::exception& e) {
    // Logs and leaves the picture without this text instead of passing the exception on.
    LogLine(std::string("Dialog text not drawn: ") + e.what());
  }
}

}  // namespace

TRef<TBitmap> PaintDialog(const TDialogModel& dialog) {
  TPixelSize size = dialog.Size();
  // A zero or negative size is clamped to 1 pixel each way, as DialogFrameOf also does.
  auto picture =
      MakeRef<TBitmap>(std::max(size.Width, 1), std::max(size.Height, 1), TPixelFormat::Argb32);
  picture->Fill(kFace);
  const auto& items = dialog.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const TDialogItem& item = items[i];
    const TPixelRect& r = item.Bounds;
    // Example: an item 25 high gives text 12 pixels high (12.5 truncated) and an edge of 1 (25 /
    // 25).
    int32_t textHeight = std::max(1, static_cast<int32_t>(r.Height() * kTextShare));
    int32_t edge = std::max(1, r.Height() / 25);
    bool focused = dialog.Focus() == i;
    if (item.Kind == TDialogItemKind::Label) {
      DrawText(*picture, item.Text, r, textHeight, false);
      continue;
    }
    if (item.Kind == TDialogItemKind::Edit) {
      FillRect(*picture, r, kBoxFace);
      Frame(*picture, r, focused ? kFocusEdge : kEdge, edge);
      // Insets the text by 3 edge widths on each side but keeps the full height, so DrawText still
      // centres it vertically.
      TPixelRect inside{r.Left + 3 * edge, r.Top, r.Right - 3 * edge, r.Bottom};
      DrawText(*picture, item.Text, inside, textHeight, false);
      if (focused) {
        // The caret: a line as high as the text, after the text before it.
        double scale = TextScale(item.Text, inside, textHeight);
        // The caret's x is the width of the text before the caret's byte offset, times the scale
        // DrawText used. Example: a prefix 40 wide at scale 0.6 puts the caret 24 pixels past
        // inside.Left.
        auto x = inside.Left + static_cast<int32_t>(
                                   std::lround(TextWidth(item.Text.substr(0, item.Caret)) * scale));
        int32_t top = r.Top + (r.Height() - textHeight) / 2;
        FillRect(*picture, {x, top, x + edge, top + textHeight}, kTextColour);
      }
      continue;
    }
    if (item.Kind == TDialogItemKind::Button) {
      FillRect(*picture, r, kButton);
      // A focused button gets an edge twice as wide, as well as the focus colour.
      Frame(*picture, r, focused ? kFocusEdge : kEdge, focused ? 2 * edge : edge);
      DrawText(*picture, item.Text, r, textHeight, true);
      continue;
    }
    // The check box: a square as high as the text, the text beside it.
    int32_t side = textHeight + 2 * edge;
    // Example: text 12 high and edge 1 give a 14-pixel square; in an item 25 high its top is (25 -
    // 14) / 2 = 5 below the item's top.
    TPixelRect box{r.Left, r.Top + (r.Height() - side) / 2, r.Left + side,
                   r.Top + (r.Height() - side) / 2 + side};
    FillRect(*picture, box, kBoxFace);
    Frame(*picture, box, focused ? kFocusEdge : kEdge, edge);
    // The check mark is a filled square inset by 3 edge widths inside the box.
    if (item.Checked)
      FillRect(
          *picture,
          {box.Left + 3 * edge, box.Top + 3 * edge, box.Right - 3 * edge, box.Bottom - 3 * edge},
          kTextColour);
    // The label starts half a box side to the right of the box.
    DrawText(*picture, item.Text, {box.Right + side / 2, r.Top, r.Right, r.Bottom}, textHeight,
             false);
    // Also frames the whole item, text included, when it has the focus.
    if (focused) Frame(*picture, r, kFocusEdge, edge);
  }
  return picture;
}

// Only Tab reads the modifiers, and then only Shift. Keys not listed give nullopt; typed
// characters reach the dialog as text input instead.
std::optional<TDialogKey> DialogKeyOf(SDL_Keycode key, uint16_t modifiers) {
  switch (key) {
    case SDLK_TAB: return (modifiers & KMOD_SHIFT) ? TDialogKey::BackTab : TDialogKey::Tab;
    case SDLK_LEFT: return TDialogKey::Left;
    case SDLK_RIGHT: return TDialogKey::Right;
    case SDLK_UP: return TDialogKey::Up;
    case SDLK_DOWN: return TDialogKey::Down;
    case SDLK_SPACE: return TDialogKey::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return TDialogKey::Enter;
    case SDLK_ESCAPE: return TDialogKey::Escape;
    case SDLK_BACKSPACE: return TDialogKey::Backspace;
    case SDLK_DELETE: return TDialogKey::Delete;
    case SDLK_HOME: return TDialogKey::Home;
    case SDLK_END: return TDialogKey::End;
    default: return std::nullopt;
  }
}

TDialogFrame DialogFrameOf(const TDialogModel& dialog, double scale) {
  // The negated test also catches NaN, which compares false.
  if (!(scale > 0)) scale = 1;
  TDialogFrame frame;
  // The border is at least 1 pixel; the caption height may round to 0. Example: scale 1.5 gives a
  // border of 2 and a caption of 36.
  frame.Border = std::max(1, static_cast<int32_t>(std::lround(TDialogFrame::kBorder * scale)));
  frame.Caption = static_cast<int32_t>(std::lround(TDialogFrame::kCaption * scale));
  TPixelSize client = dialog.Size();
  // Example: a 282 x 86 client with border 1 and caption 24 gives a 284 x 112 picture.
  frame.Outer = {std::max(client.Width, 1) + 2 * frame.Border,
                 frame.Caption + std::max(client.Height, 1) + 2 * frame.Border};
  return frame;
}

TRef<TBitmap> PaintFramedDialog(const TDialogModel& dialog, const TDialogFrame& frame) {
  auto picture = MakeRef<TBitmap>(frame.Outer.Width, frame.Outer.Height, TPixelFormat::Argb32);
  // Filling everything with the edge colour leaves the border wherever the caption and client are
  // not painted.
  picture->Fill(kOuterEdge);
  TPixelRect caption{frame.Border, frame.Border, frame.Outer.Width - frame.Border,
                     frame.ClientTop()};
  FillRect(*picture, caption, kCaptionFace);
  // The caption's text begins a third of the bar's height in from its left.
  int32_t inset = caption.Height() / 3;
  DrawText(*picture, dialog.Caption(),
           {caption.Left + inset, caption.Top, caption.Right - inset, caption.Bottom},
           std::max(1, static_cast<int32_t>(caption.Height() * kCaptionTextShare)), false);
  // Copies pixels without clipping or compositing. It relies on the frame coming from
  // DialogFrameOf for this dialog, whose Outer leaves exactly room for this picture.
  TRef<TBitmap> client = PaintDialog(dialog);
  for (int32_t y = 0; y < client->Height(); ++y)
    for (int32_t x = 0; x < client->Width(); ++x)
      picture->SetPixel(frame.ClientLeft() + x, frame.ClientTop() + y, client->Pixel(x, y));
  return picture;
}

TPixelRect DialogPlace(TPixelSize outer, TPixelSize client) {
  // Example: outer 284 wide in a 1000-wide window gives left 358. A window narrower than outer
  // gives 0, and the dialog then runs past the right edge.
  int32_t left = std::max(0, (client.Width - outer.Width) / 2);
  int32_t top = std::max(0, (client.Height - outer.Height) / 2);
  return {left, top, left + outer.Width, top + outer.Height};
}

}  // namespace viv
