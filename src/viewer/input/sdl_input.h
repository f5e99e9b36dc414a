// SDL's keyboard, mouse and wheel events as the handlers of navigation.h take
// them: virtual keys, shift states with the buttons held, the mouse event
// types with Windows' double click, and whole wheel notches.
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/input/input_mapping.h"
#include "viewer/input/key_codes.h"

union SDL_Event;

namespace viv {

struct TKeyInput {
  TShiftState Shift = 0;
  TVirtualKey Key = vk::None;
  uint8_t EventKind = kKeyDown;
};

struct TPointerInput {
  TShiftState Shift = 0;
  int32_t X = 0, Y = 0;
  int32_t EventType = kMouseMove;
  int32_t Button = kMouseNoButton;
};

class TSdlInputTranslator {
 public:
  // SDL_KEYDOWN (auto-repeat included, as Windows repeats key downs) and SDL_KEYUP.
  std::optional<TKeyInput> Key(const SDL_Event& event) const;
  // SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN and SDL_MOUSEBUTTONUP; modifiers are
  // SDL_GetModState() at the event. A second press of a click series is the
  // double click (Windows sends press, release, double click, release).
  std::optional<TPointerInput> Pointer(const SDL_Event& event, uint16_t modifiers);
  // SDL_MOUSEWHEEL: whole notches, positive away from the user; fractions of
  // smooth wheels wait for the next event.
  std::optional<int32_t> WheelSteps(const SDL_Event& event);

  uint32_t ButtonsHeld() const { return fButtons; }

 private:
  uint32_t fButtons = 0;  // SDL_BUTTON masks, as the button events left them
  TWheelAccumulator fWheel;
};

}  // namespace viv
