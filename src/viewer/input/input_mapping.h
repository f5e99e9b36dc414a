// What keys and mouse buttons mean for one show: the key table, the mouse
// options, screen-saver mode and the exit-on-move rule, read from the show's
// project when it is opened.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/ref_object.h"
#include "project/ini_tree.h"
#include "show/action_info.h"
#include "show/viv_source.h"
#include "viewer/input/key_codes.h"

namespace viv {

class TMouseMoveDetector;

// Event kinds of key bindings.
inline constexpr uint8_t kKeyDown = 1;
inline constexpr uint8_t kKeyUp = 2;

// Mouse event types of the mouse handler. SDL reports a double click as a
// second press (clicks == 2); the main window passes that press as
// kMouseDoubleClick.
inline constexpr int32_t kMouseMove = 0;
inline constexpr int32_t kMousePress = 1;
inline constexpr int32_t kMouseRelease = 2;
inline constexpr int32_t kMouseDoubleClick = 3;

// One binding of a virtual key; bindings of a key form a chain, newest first.
// It matches when (shift state AND Mask) == Value for its event kind.
class TKeyMap : public TRefObject {
 public:
  TKeyMap(TRef<TKeyMap> next, TShiftState mask, TShiftState value, uint8_t eventKind,
          TVivActionInfo action)
      : Next(std::move(next)),
        Mask(mask),
        Value(value),
        EventKind(eventKind),
        Action(std::move(action)) {}

  bool Matches(TShiftState shift, uint8_t eventKind) const {
    return eventKind == EventKind && (shift & Mask) == Value;
  }

  const TRef<TKeyMap> Next;
  const TShiftState Mask;
  const TShiftState Value;
  const uint8_t EventKind;
  const TVivActionInfo Action;
};

// The three mouse options' values, compared exactly (letter case counts):
// "Exit", "Next slide", "Prev. slide", "Help", "Pause", "Go to first";
// anything else is no action.
TVivActionInfo MouseActionName(std::string_view text);

// Keys that let a show held at a pause barrier continue when the show does not
// permit control (so its key table does not bind them).
bool KeyClearsBarrierHold(TVirtualKey key);

class TInputMappingClass : public TRefObject {
 public:
  // The default table binds keys with no Shift, Alt or Ctrl held; the Windows
  // key is ignored.
  static constexpr TShiftState kDefaultMask = kShiftShift | kShiftAlt | kShiftCtrl;

  // Reads [Main] and [Times] of the project; a source has already settled
  // "opt_ssaver" by the player file's name.
  explicit TInputMappingClass(const TVivSource& source);
  explicit TInputMappingClass(const TIniFile& project);
  ~TInputMappingClass() override;

  // Adds a binding in front of the key's chain; keys of kVirtualKeyLimit and
  // above are ignored.
  void Bind(TVirtualKey key, TShiftState mask, TShiftState value, uint8_t eventKind,
            TVivActionInfo action);
  // The binding that applies to a key event, or none: in screen-saver mode the
  // screen-saver binding for every key event.
  const TKeyMap* FindKey(TShiftState shift, uint32_t key, uint8_t eventKind) const;

  // The action a mouse event asks for (kind None for nothing). Feeds the move
  // detector, so it is called once per event.
  TVivActionInfo MouseAction(TShiftState shift, int32_t x, int32_t y, int32_t eventType,
                             int32_t button);

  bool ScreenSaverMode() const { return fScreenSaver; }
  bool ControlPermitted() const { return fControlPermitted; }
  bool F1Locked() const { return fLockF1; }
  // [Main] "opt_lockwheel" false: the wheel moves through the show.
  bool WheelNavigation() const { return fWheelNavigation; }
  bool HasMoveDetector() const { return fMoveDetector != nullptr; }
  const TVivActionInfo& LeftAction() const { return fLeftAction; }
  const TVivActionInfo& RightAction() const { return fRightAction; }
  const TVivActionInfo& DoubleClickAction() const { return fDoubleClickAction; }

 private:
  void ReadOptions(const TIniSection* main, const TIniSection* times);
  void BindDefaultKeys(int32_t lastSlide);

  std::array<TRef<TKeyMap>, kVirtualKeyLimit> fChains;
  TVivActionInfo fLeftAction, fRightAction, fDoubleClickAction;
  bool fScreenSaver = false;
  TRef<TKeyMap> fScreenSaverBinding;
  std::unique_ptr<TMouseMoveDetector> fMoveDetector;
  bool fControlPermitted = true;
  bool fLockF1 = false;
  bool fWheelNavigation = true;
};

// Wheel movement in whole notches of 120 units; the rest waits for the next
// event. SDL 2 reports wheel.y in notches (and preciseY in fractions of one
// since 2.0.18); both are turned into units here. Positive is away from the
// user; the caller flips SDL_MOUSEWHEEL_FLIPPED events.
class TWheelAccumulator {
 public:
  static constexpr int32_t kUnitsPerNotch = 120;

  // Adds units and returns the whole notches now complete.
  int32_t AddUnits(int32_t units);
  // Adds a notch count (SDL's preciseY, or wheel.y) as units, rounded.
  int32_t AddNotches(float notches);
  void Reset() { fRemainder = 0; }
  int32_t Remainder() const { return fRemainder; }

 private:
  int32_t fRemainder = 0;
};

}  // namespace viv
