// SDL events as the handlers take them.
#include "viewer/input/sdl_input.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

namespace viv::test {
namespace {

SDL_Event KeyEvent(uint32_t type, SDL_Keycode sym, uint16_t mod) {
  // Zero-initialised, so every field the helper does not set is 0; the same holds for the other
  // event builders below.
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event ButtonEvent(uint32_t type, uint8_t button, uint8_t clicks, int32_t x, int32_t y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MotionEvent(uint32_t state, int32_t x, int32_t y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = state;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event WheelEvent(float preciseY, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The integer y is preciseY truncated: 0.4 gives 0 in y while preciseY keeps the fraction.
  e.wheel.y = static_cast<int32_t>(preciseY);
  e.wheel.preciseY = preciseY;
  e.wheel.direction = direction;
  return e;
}

TEST(SdlInput, KeyEvents) {
  TSdlInputTranslator input;
  // Left shift maps to kShiftShift; the NumLock bit adds nothing to Shift, as the equality shows.
  auto down = input.Key(KeyEvent(SDL_KEYDOWN, SDLK_RIGHT, KMOD_LSHIFT | KMOD_NUM));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->Key, vk::Right);
  EXPECT_EQ(down->Shift, kShiftShift);
  EXPECT_EQ(down->EventKind, kKeyDown);
  auto up = input.Key(KeyEvent(SDL_KEYUP, SDLK_KP_6, KMOD_NUM));
  ASSERT_TRUE(up);
  // Keypad 6 with NumLock on maps to the sixth numpad digit key.
  EXPECT_EQ(up->Key, vk::Numpad0 + 6);
  EXPECT_EQ(up->EventKind, kKeyUp);
  // A non-key event gives an empty result rather than a key.
  EXPECT_FALSE(input.Key(MotionEvent(0, 1, 1)));
}

TEST(SdlInput, ButtonsHeldAndDoubleClicks) {
  struct TStep {
    SDL_Event Event;
    uint16_t Modifiers;
    TShiftState Shift;
    int32_t Type, Button;
  };
  // The steps share one translator, so the held-button state carries from each row to the next;
  // each row gives the expected Shift, event type and button.
  const TStep steps[] = {
      {MotionEvent(0, 5, 6), 0, 0, kMouseMove, kMouseNoButton},
      {ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6), 0, kShiftLeftButton, kMousePress,
       kMouseLeft},
      // The released button is no longer held.
      {ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6), 0, 0, kMouseRelease, kMouseLeft},
      {ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6), 0, kShiftLeftButton,
       kMouseDoubleClick, kMouseLeft},
      {ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 5, 6), 0, 0, kMouseRelease, kMouseLeft},
      // A third click starts over: a press, as on Windows.
      {ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 5, 6), 0, kShiftLeftButton, kMousePress,
       kMouseLeft},
      {ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 6), KMOD_LCTRL,
       kShiftLeftButton | kShiftRightButton | kShiftCtrl, kMousePress, kMouseRight},
      {ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 5, 6), 0, kShiftRightButton,
       kMouseRelease, kMouseLeft},
      // Motion reports the buttons held itself.
      {MotionEvent(SDL_BUTTON_MMASK, 9, 10), 0, kShiftMiddleButton, kMouseMove, kMouseNoButton},
  };
  // One translator for all steps: a new one per step would lose the buttons held from earlier
  // presses.
  TSdlInputTranslator input;
  for (const TStep& s : steps) {
    auto pointer = input.Pointer(s.Event, s.Modifiers);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->Shift, s.Shift);
    EXPECT_EQ(pointer->EventType, s.Type);
    EXPECT_EQ(pointer->Button, s.Button);
  }
  // Keys see the buttons held too.
  auto key = input.Key(KeyEvent(SDL_KEYDOWN, SDLK_a, 0));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Shift, kShiftMiddleButton);
}

TEST(SdlInput, WheelNotches) {
  TSdlInputTranslator input;
  // Negative wheel values pass through as negative steps.
  EXPECT_EQ(input.WheelSteps(WheelEvent(1)), 1);
  EXPECT_EQ(input.WheelSteps(WheelEvent(-2)), -2);
  // A flipped direction negates the steps, so an upward 1 becomes -1.
  EXPECT_EQ(input.WheelSteps(WheelEvent(1, SDL_MOUSEWHEEL_FLIPPED)), -1);
  // Fractions carry over between calls on the same translator: two 0.4 events return 0, and the
  // third crosses a whole notch and returns 1.
  EXPECT_EQ(input.WheelSteps(WheelEvent(0.4f)), 0);
  EXPECT_EQ(input.WheelSteps(WheelEvent(0.4f)), 0);
  EXPECT_EQ(input.WheelSteps(WheelEvent(0.4f)), 1);  // 48 + 48 + 48 units
  // A non-wheel event gives an empty result, not zero steps.
  EXPECT_FALSE(input.WheelSteps(MotionEvent(0, 0, 0)));
}

}  // namespace
}  // namespace viv::test
