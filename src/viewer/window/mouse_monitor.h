// Hides the mouse pointer during a show as the show asks ([Main]
// "opt_hidecursor" and "opt_hc2_hideinterval") and picks the pointer shape:
// a hand over objects that act on a click. Driven by the main window with its
// mouse events, enter and leave events and a millisecond tick, so that it
// needs no timer and no display of its own; the window turns the shape into
// SDL_ShowCursor and SDL_SetCursor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/ref_object.h"
#include "project/ini_tree.h"

namespace viv {

enum class TCursorShape { Normal, Hand, Hidden };

// What the engine last found under the pointer.
struct THoverState {
  bool OverAction = false;  // over an object with a link
  std::string ClassName;    // that object's class, or "NavPanel" over the navigation panel
};

class TMouseMonitor : public TRefObject {
 public:
  static constexpr int64_t kPollIntervalMs = 20;
  // Moving the pointer more than this (in either direction) from where it was
  // hidden shows it again.
  static constexpr int32_t kShowDistance = 4;
  // The engine receives a move here when the pointer leaves the window, so
  // that hover states end.
  static constexpr int32_t kOutsideX = 2147483647;
  // Hide options.
  static constexpr int32_t kHideNever = 0;
  static constexpr int32_t kHideAlways = 1;
  static constexpr int32_t kHideWhenIdle = 2;

  // Shape changes, and the move the engine receives when the pointer leaves.
  std::function<void(TCursorShape)> OnShapeChanged;
  std::function<void(int32_t x, int32_t y)> OnSendMove;

  // Cursor hiding for a newly opened show, with the pointer at (x, y) now.
  void SetHideMode(int32_t hideOption, int64_t hideIntervalMs, int32_t x, int32_t y, int64_t now);
  void SetHideModeFrom(const TIniSection* main, int32_t x, int32_t y, int64_t now);

  // The pointer moved inside the window (polls too).
  void MouseMoved(int32_t x, int32_t y, int64_t now, const THoverState& hover);
  void PointerEntered(int64_t now, const THoverState& hover);
  void PointerLeft();
  // The engine's hover state changed: the next poll takes it.
  void HoverChanged() { fHoverChanged = true; }
  // The next tick of the 20 ms polls at which a poll can change something (a
  // new hover state, the idle interval's end); none while the pointer is
  // outside or nothing can change, so that the window sleeps.
  std::optional<int64_t> NextPoll() const;
  // Polls when one is due (NextPoll).
  void Tick(int64_t now, const THoverState& hover);

  int32_t HideOption() const { return fOption; }
  int64_t CursorHideInterval() const { return fInterval; }
  bool CursorHidden() const { return fHidden; }
  bool Inside() const { return fInside; }
  TCursorShape Shape() const { return fShape; }

 private:
  void Poll(int64_t now, const THoverState& hover);
  void SetHidden(bool hidden, int64_t now, const THoverState& hover);
  void SetShape(TCursorShape shape);

  int32_t fOption = kHideNever;
  int64_t fInterval = 0;  // 0: never hides after being shown
  bool fHidden = false;
  int32_t fX = 0, fY = 0;   // where it was last hidden or shown
  int64_t fChangeTick = 0;  // when it was last hidden or shown
  int32_t fLastX = 0, fLastY = 0;
  bool fInside = false;
  int64_t fNextPoll = 0;
  bool fHoverChanged = false;
  TCursorShape fShape = TCursorShape::Normal;
};

}  // namespace viv
