// The main window's key, mouse and wheel handlers and the navigation actions,
// written against what they need of the window, the viewer and the engine.
// The main window implements TNavigationHost and calls the handlers with the
// events it has turned into virtual keys and shift states (key_codes.h).
#pragma once

#include <cstdint>

#include "show/action_info.h"
#include "show/slide_timeline.h"
#include "viewer/input/input_mapping.h"
#include "viewer/input/key_codes.h"

namespace viv {

class TNavigationHost {
 public:
  virtual ~TNavigationHost() = default;

  // --- state read by the handlers
  // Dialogs of the main window; while any is open input is ignored.
  virtual int32_t OpenDialogs() const = 0;
  // Milliseconds since the main window was created.
  virtual int64_t MillisecondsSinceCreation() const = 0;
  // The player was started with "-startup".
  virtual bool StartupMode() const = 0;
  // The input mapping of the open show; none before a show is open.
  virtual TInputMappingClass* InputMapping() = 0;
  // The timeline of the open show; none before a show is open.
  virtual const TSlideTimeline* Timeline() const = 0;
  virtual bool EngineRunning() const = 0;
  // The engine shows a dialog of its own (help or a custom dialog).
  virtual bool EngineDialogOpen() const = 0;
  // Stopped at a pause barrier; flags the engine lets this thread test and clear.
  virtual bool HeldAtBarrier() const = 0;
  virtual void ClearBarrierHold() = 0;
  // The viewer's last reported position (ms) and its requested pause state.
  virtual int64_t Position() const = 0;
  virtual bool Paused() const = 0;
  virtual bool CursorHidden() const = 0;

  // --- requests
  // The main window's action dispatcher (every kind; navigation kinds end up in
  // PerformNavigation). Returns whether it handled the action.
  virtual bool PerformAction(const TVivActionInfo& action) = 0;
  virtual void ShowEngineHelp() = 0;
  virtual void CloseEngineDialog() = 0;
  virtual void CapturePicture() = 0;
  // Jumps keep the pause state.
  virtual void SetPosition(int64_t ms) = 0;
  virtual void SetPause(bool paused) = 0;
  // The mouse event goes to the engine, which hit-tests it; with an action the
  // engine performs it when nothing on screen takes the click.
  virtual void SendMouse(TShiftState shift, int32_t x, int32_t y, int32_t button,
                         int32_t eventType) = 0;
  virtual void SendMouseWithAction(TShiftState shift, int32_t x, int32_t y, int32_t button,
                                   int32_t eventType, const TVivActionInfo& action) = 0;
  // A mouse event reached the window: the cursor monitor updates the shape.
  virtual void UpdateCursor(int32_t x, int32_t y) = 0;
};

// Mouse input this soon after the window appeared is ignored.
inline constexpr int64_t kMouseQuietMs = 1000;
// The wheel moves the show back by this much per notch away from the user.
inline constexpr int64_t kWheelStepMs = 700;

// Key handler; true when the key did something, false when the window's own
// default handling may use it.
bool HandleKey(TNavigationHost& host, TShiftState shift, TVirtualKey key, uint8_t eventKind);

// Mouse handler; eventType and button as in input_mapping.h and key_codes.h.
void HandleMouse(TNavigationHost& host, TShiftState shift, int32_t x, int32_t y, int32_t eventType,
                 int32_t button);

// Wheel handler with whole notches (TWheelAccumulator); positive is away from
// the user.
void HandleWheel(TNavigationHost& host, TShiftState shift, int32_t steps);

// The navigation kinds: previous and next slide, pause, print, go to slide,
// stop, go to position. False for every other kind, and without a show.
bool PerformNavigation(TNavigationHost& host, const TVivActionInfo& action);

}  // namespace viv
