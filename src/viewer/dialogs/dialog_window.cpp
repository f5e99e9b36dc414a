#include "viewer/dialogs/dialog_window.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_layout.h"
#include "text/layout/text_producer.h"
#include "text/raster/compositing.h"
#include "viewer/window/x11_desktop.h"

namespace viv {
namespace {

constexpr uint32_t kFace = 0xFFF0F0F0, kButton = 0xFFE1E1E1, kEdge = 0xFFADADAD;
constexpr uint32_t kFocusEdge = 0xFF0078D7, kTextColour = 0xFF000000, kBoxFace = 0xFFFFFFFF;
constexpr double kTextShare = 0.5;  // of an item's height
constexpr int32_t kWaitMs = 20;

void FillRect(TBitmap& picture, const TPixelRect& r, uint32_t colour) {
  for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, picture.Height()); ++y)
    for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, picture.Width()); ++x)
      picture.SetPixel(x, y, colour);
}

void Frame(TBitmap& picture, const TPixelRect& r, uint32_t colour, int32_t width) {
  FillRect(picture, {r.Left, r.Top, r.Right, r.Top + width}, colour);
  FillRect(picture, {r.Left, r.Bottom - width, r.Right, r.Bottom}, colour);
  FillRect(picture, {r.Left, r.Top, r.Left + width, r.Bottom}, colour);
  FillRect(picture, {r.Right - width, r.Top, r.Right, r.Bottom}, colour);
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
    options.Background = kTextColour & 0x00FFFFFF;
    options.Scale = std::min(height / unit.Height, r.Width() / std::max(1.0, unit.Width));
    TRef<TBitmap> drawn = producer.RenderBitmap(options);
    if (!drawn) return;
    int32_t left = centred ? r.Left + (r.Width() - drawn->Width()) / 2 : r.Left;
    int32_t top = r.Top + (r.Height() - drawn->Height()) / 2;
    for (int32_t y = 0; y < drawn->Height(); ++y)
      for (int32_t x = 0; x < drawn->Width(); ++x) {
        int32_t tx = left + x, ty = top + y;
        if (tx < 0 || ty < 0 || tx >= picture.Width() || ty >= picture.Height()) continue;
        picture.SetPixel(tx, ty, CompositeOver(drawn->Pixel(x, y), picture.Pixel(tx, ty)));
      }
  } catch (const std::exception& e) {
    LogLine(std::string("Dialog text not drawn: ") + e.what());
  }
}

}  // namespace

TRef<TBitmap> PaintDialog(const TDialogModel& dialog) {
  TPixelSize size = dialog.Size();
  auto picture =
      MakeRef<TBitmap>(std::max(size.Width, 1), std::max(size.Height, 1), TPixelFormat::Argb32);
  picture->Fill(kFace);
  const auto& items = dialog.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const TDialogItem& item = items[i];
    const TPixelRect& r = item.Bounds;
    int32_t textHeight = std::max(1, static_cast<int32_t>(r.Height() * kTextShare));
    int32_t edge = std::max(1, r.Height() / 25);
    bool focused = dialog.Focus() == i;
    if (item.Kind == TDialogItemKind::Label) {
      DrawText(*picture, item.Text, r, textHeight, false);
      continue;
    }
    if (item.Kind == TDialogItemKind::Button) {
      FillRect(*picture, r, kButton);
      Frame(*picture, r, focused ? kFocusEdge : kEdge, focused ? 2 * edge : edge);
      DrawText(*picture, item.Text, r, textHeight, true);
      continue;
    }
    // The check box: a square as high as the text, the text beside it.
    int32_t side = textHeight + 2 * edge;
    TPixelRect box{r.Left, r.Top + (r.Height() - side) / 2, r.Left + side,
                   r.Top + (r.Height() - side) / 2 + side};
    FillRect(*picture, box, kBoxFace);
    Frame(*picture, box, focused ? kFocusEdge : kEdge, edge);
    if (item.Checked)
      FillRect(
          *picture,
          {box.Left + 3 * edge, box.Top + 3 * edge, box.Right - 3 * edge, box.Bottom - 3 * edge},
          kTextColour);
    DrawText(*picture, item.Text, {box.Right + side / 2, r.Top, r.Right, r.Bottom}, textHeight,
             false);
    if (focused) Frame(*picture, r, kFocusEdge, edge);
  }
  return picture;
}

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
    default: return std::nullopt;
  }
}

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
    if (target != id && event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
      ownerEvent(event);
      continue;
    }
    if (event.type == SDL_KEYDOWN) {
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
