#include "viewer/input/navigation.h"

#include <algorithm>

namespace viv {
namespace {

bool HasSlides(const TSlideTimeline* timeline) { return timeline && timeline->SlideCount() > 0; }

// Slide numbers of actions are 1-based; -1 names the slide by its identifier.
constexpr int32_t kSlideById = -1;

int64_t GotoSlideIndex(const TSlideTimeline& timeline, const TVivActionInfo& action) {
  if (action.Number == kSlideById) return std::max(timeline.FindSlideById(action.Text), 0);
  return std::max<int64_t>(int64_t{action.Number} - 1, 0);
}

}  // namespace

bool HandleKey(TNavigationHost& host, TShiftState shift, TVirtualKey key, uint8_t eventKind) {
  // 1. Dialogs of the window take the keyboard.
  if (host.OpenDialogs() > 0) return true;
  bool keyDown = eventKind == kKeyDown;
  // 2. In start-up mode Enter ends the player with exit code 1.
  if (host.StartupMode() && keyDown && key == vk::Return) {
    host.PerformAction({TActionKind::CloseDialog, 0, {}});
    return true;
  }
  // 3. An engine dialog keeps every key but help; Escape closes it.
  if (host.EngineDialogOpen()) {
    if (keyDown && key == vk::Escape) host.CloseEngineDialog();
    if (key != vk::F1) return true;
  }
  TInputMappingClass* mapping = host.InputMapping();
  if (!mapping) return false;
  bool handled = false;
  // 4. The key table.
  if (const TKeyMap* binding = mapping->FindKey(shift, key, eventKind);
      binding && binding->Action.ActionKind != TActionKind::None) {
    if (binding->Action.ActionKind == TActionKind::Help && host.EngineRunning()) {
      host.ShowEngineHelp();
      return true;
    }
    host.PerformAction(binding->Action);
    handled = true;
  }
  // 5. Without control a show held at a pause barrier still continues.
  if (!mapping->ControlPermitted() && keyDown && host.HeldAtBarrier() &&
      KeyClearsBarrierHold(key)) {
    host.ClearBarrierHold();
    handled = true;
  }
  return handled;
}

void HandleMouse(TNavigationHost& host, TShiftState shift, int32_t x, int32_t y, int32_t eventType,
                 int32_t button) {
  // 1. Ignored under dialogs and while the window has just appeared.
  if (host.OpenDialogs() > 0 || host.MillisecondsSinceCreation() < kMouseQuietMs) return;
  // 2. Cursor shape.
  host.UpdateCursor(x, y);
  // 3. The mapping's action.
  TInputMappingClass* mapping = host.InputMapping();
  TVivActionInfo action =
      mapping ? mapping->MouseAction(shift, x, y, eventType, button) : TVivActionInfo{};
  bool hasAction = action.ActionKind != TActionKind::None;
  // 4. A visible pointer may hit something on screen first; a hidden one
  // cannot aim, so its click acts at once.
  if (!host.CursorHidden() || action.ActionKind == TActionKind::Help) {
    if (hasAction)
      host.SendMouseWithAction(shift, x, y, button, eventType, action);
    else
      host.SendMouse(shift, x, y, button, eventType);
  } else if (hasAction) {
    host.PerformAction(action);
  }
}

void HandleWheel(TNavigationHost& host, TShiftState shift, int32_t steps) {
  if (host.OpenDialogs() > 0 || steps == 0) return;
  TInputMappingClass* mapping = host.InputMapping();
  const TSlideTimeline* timeline = host.Timeline();
  if (!mapping || !mapping->WheelNavigation() || !HasSlides(timeline)) return;
  auto position = static_cast<double>(host.Position());
  if (shift == kShiftCtrl) {
    host.SetPosition(steps < 0 ? timeline->NextSlidePosition(position, host.Paused())
                               : timeline->PreviousSlidePosition(position));
    return;
  }
  // Steps away from the user go back; the show has no time before 0.
  host.SetPosition(std::max<int64_t>(host.Position() - kWheelStepMs * steps, 0));
}

bool PerformNavigation(TNavigationHost& host, const TVivActionInfo& action) {
  const TSlideTimeline* timeline = host.Timeline();
  if (!timeline) return false;
  auto position = static_cast<double>(host.Position());
  switch (action.ActionKind) {
    case TActionKind::PrevSlide:
      if (!HasSlides(timeline)) return false;
      host.SetPosition(timeline->PreviousSlidePosition(position));
      return true;
    case TActionKind::NextSlide:
      if (host.HeldAtBarrier()) {
        host.ClearBarrierHold();
        return true;
      }
      if (!HasSlides(timeline)) return false;
      host.SetPosition(timeline->NextSlidePosition(position, host.Paused()));
      return true;
    case TActionKind::Pause:
      if (host.HeldAtBarrier())
        host.ClearBarrierHold();
      else
        host.SetPause(!host.Paused());
      return true;
    case TActionKind::Print: host.CapturePicture(); return true;
    case TActionKind::GotoSlide:
      if (!HasSlides(timeline)) return false;
      host.SetPosition(timeline->SlidePosition(GotoSlideIndex(*timeline, action)));
      return true;
    case TActionKind::Stop:
      host.SetPause(true);
      host.SetPosition(0);
      return true;
    case TActionKind::GotoPosition:
      // The viewer takes no negative positions.
      if (action.Number >= 0) host.SetPosition(action.Number);
      return true;
    default: return false;
  }
}

}  // namespace viv
