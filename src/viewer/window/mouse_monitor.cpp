#include "viewer/window/mouse_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace viv {
namespace {

constexpr const char* kNavPanelClass = "NavPanel";
// Buttons draw their own hover state; the pointer keeps its arrow over them.
constexpr const char* kButtonClass = "TVivButton";
constexpr double kMsPerSecond = 1000;
// A day is "never" for an idle interval, and keeps the tick arithmetic small.
constexpr double kMaxIntervalMs = 86400.0 * kMsPerSecond;

}  // namespace

void TMouseMonitor::SetHideMode(int32_t hideOption, int64_t hideIntervalMs, int32_t x, int32_t y,
                                int64_t now) {
  fOption = hideOption;
  bool hides = hideOption == kHideAlways || hideOption == kHideWhenIdle;
  fInterval = hideOption == kHideWhenIdle ? std::max<int64_t>(hideIntervalMs, 0) : 0;
  fLastX = x;
  fLastY = y;
  SetHidden(hides, now, {});
}

void TMouseMonitor::SetHideModeFrom(const TIniSection* main, int32_t x, int32_t y, int64_t now) {
  int32_t option = main ? main->ReadInteger("opt_hidecursor", kHideNever) : kHideNever;
  double seconds = main ? main->ReadReal("opt_hc2_hideinterval", 0) : 0;
  double ms = std::isfinite(seconds) ? std::clamp(seconds * kMsPerSecond, 0.0, kMaxIntervalMs) : 0;
  SetHideMode(option, static_cast<int64_t>(std::llround(ms)), x, y, now);
}

void TMouseMonitor::MouseMoved(int32_t x, int32_t y, int64_t now, const THoverState& hover) {
  fInside = true;
  fLastX = x;
  fLastY = y;
  if (fHidden && fOption == kHideWhenIdle &&
      (std::abs(int64_t{x} - fX) > kShowDistance || std::abs(int64_t{y} - fY) > kShowDistance))
    SetHidden(false, now, hover);
  Poll(now, hover);
}

void TMouseMonitor::PointerEntered(int64_t now, const THoverState& hover) {
  fInside = true;
  Poll(now, hover);
}

void TMouseMonitor::PointerLeft() {
  fInside = false;
  if (OnSendMove) OnSendMove(kOutsideX, fLastY);
}

std::optional<int64_t> TMouseMonitor::NextPoll() const {
  if (!fInside) return std::nullopt;
  std::optional<int64_t> due;
  if (fHoverChanged) due = fNextPoll;
  if (!fHidden && fOption == kHideWhenIdle && fInterval > 0) {
    // The first poll at or after the interval's end, as if every poll had come.
    int64_t hideAt = fChangeTick + fInterval;
    int64_t ticks =
        hideAt <= fNextPoll ? 0 : (hideAt - fNextPoll + kPollIntervalMs - 1) / kPollIntervalMs;
    int64_t at = fNextPoll + ticks * kPollIntervalMs;
    due = due ? std::min(*due, at) : at;
  }
  return due;
}

void TMouseMonitor::Tick(int64_t now, const THoverState& hover) {
  // A poll that can find nothing new is left out.
  std::optional<int64_t> due = NextPoll();
  if (due && now >= *due) Poll(now, hover);
}

void TMouseMonitor::Poll(int64_t now, const THoverState& hover) {
  fNextPoll = now + kPollIntervalMs;
  fHoverChanged = false;
  if (!fHidden) {
    // Hides again once the interval has passed since it was last shown or hidden.
    bool hideAgain = fOption == kHideWhenIdle && fInterval > 0 && now - fChangeTick >= fInterval;
    if (hideAgain) SetHidden(true, now, hover);
  }
  if (fHidden) return;
  bool hand = hover.OverAction && hover.ClassName != kButtonClass;
  SetShape(hand ? TCursorShape::Hand : TCursorShape::Normal);
}

void TMouseMonitor::SetHidden(bool hidden, int64_t now, const THoverState& hover) {
  if (hidden == fHidden) return;
  fHidden = hidden;
  fChangeTick = now;
  fX = fLastX;
  fY = fLastY;
  if (!hidden) {
    SetShape(TCursorShape::Normal);
  } else if (hover.ClassName == kNavPanelClass) {
    fHidden = false;  // the panel needs its pointer
  } else {
    SetShape(TCursorShape::Hidden);
  }
}

void TMouseMonitor::SetShape(TCursorShape shape) {
  if (shape == fShape) return;
  fShape = shape;
  if (OnShapeChanged) OnShapeChanged(shape);
}

}  // namespace viv
