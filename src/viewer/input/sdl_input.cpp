/*
 * Turns SDL keyboard, mouse and wheel events into the key, pointer and wheel inputs the navigation
 * handlers take. The translator keeps the mask of held buttons between events, so pointer events
 * must reach it in arrival order; each shift state includes the buttons held after its event.
 * Wheel fractions collect in the accumulator until they make whole notches.
 */
#include "viewer/input/sdl_input.h"

#include <SDL2/SDL_events.h>

namespace viv {
namespace {

constexpr int kClicksPerDoubleClick = 2;

}  // namespace

std::optional<TKeyInput> TSdlInputTranslator::Key(const SDL_Event& event) const {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return std::nullopt;
  const SDL_Keysym& key = event.key.keysym;
  return TKeyInput{ShiftStateOf(key.mod, fButtons), VirtualKeyOf(key.sym, key.mod),
                   event.type == SDL_KEYDOWN ? kKeyDown : kKeyUp};
}

std::optional<TPointerInput> TSdlInputTranslator::Pointer(const SDL_Event& event,
                                                          uint16_t modifiers) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // Motion events carry the full button state, which resynchronises the mask.
      fButtons = event.motion.state;
      return TPointerInput{ShiftStateOf(modifiers, fButtons), event.motion.x, event.motion.y,
                           kMouseMove, kMouseNoButton};
    case SDL_MOUSEBUTTONDOWN: {
      const SDL_MouseButtonEvent& b = event.button;
      fButtons |= SDL_BUTTON(b.button);
      // SDL counts the clicks of a series: counts 2 and 4 become double clicks, while 1 and 3 stay
      // plain presses.
      bool doubleClick = b.clicks >= kClicksPerDoubleClick && b.clicks % kClicksPerDoubleClick == 0;
      return TPointerInput{ShiftStateOf(modifiers, fButtons), b.x, b.y,
                           doubleClick ? kMouseDoubleClick : kMousePress, MouseButtonOf(b.button)};
    }
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      fButtons &= ~uint32_t{SDL_BUTTON(b.button)};
      return TPointerInput{ShiftStateOf(modifiers, fButtons), b.x, b.y, kMouseRelease,
                           MouseButtonOf(b.button)};
    }
    default: return std::nullopt;
  }
}

std::optional<int32_t> TSdlInputTranslator::WheelSteps(const SDL_Event& event) {
  if (event.type != SDL_MOUSEWHEEL) return std::nullopt;
  const SDL_MouseWheelEvent& wheel = event.wheel;
  // preciseY carries the fractions of smooth wheels (and equals y for notched ones).
  float notches = wheel.preciseY;
  // A flipped wheel reports reversed values; negating them restores positive as away from the
  // user.
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  return fWheel.AddNotches(notches);
}

}  // namespace viv
