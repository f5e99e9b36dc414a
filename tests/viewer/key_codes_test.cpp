// SDL keycodes, modifiers and buttons as the key tables' virtual keys and
// shift-state bits.
#include "viewer/input/key_codes.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>
#include <gtest/gtest.h>

namespace viv::test {
namespace {

// Each row gives VirtualKeyOf a keycode and a modifier mask and expects the tables' virtual key; 0
// is the result for keys the tables cannot name. Return and keypad Enter both give 13, so the
// virtual key alone cannot tell them apart.
TEST(KeyCodes, SdlKeysGiveTheTablesVirtualKeys) {
  struct TCase {
    SDL_Keycode Key;
    uint16_t Modifiers;
    TVirtualKey Expected;
  };
  // On the keypad the result depends on KMOD_NUM: SDLK_KP_6 gives 102 with it and 39 without,
  // which is the same key SDLK_RIGHT gives.
  const TCase cases[] = {
      {SDLK_ESCAPE, 0, 27},
      {SDLK_SPACE, 0, 32},
      {SDLK_PAUSE, 0, 19},
      {SDLK_PAGEUP, 0, 33},
      {SDLK_PAGEDOWN, 0, 34},
      {SDLK_END, 0, 35},
      {SDLK_HOME, 0, 36},
      {SDLK_LEFT, 0, 37},
      {SDLK_UP, 0, 38},
      {SDLK_RIGHT, 0, 39},
      {SDLK_DOWN, 0, 40},
      {SDLK_RETURN, 0, 13},
      {SDLK_KP_ENTER, 0, 13},
      {SDLK_a, 0, 65},
      {SDLK_p, 0, 80},
      {SDLK_z, KMOD_SHIFT, 90},  // letters are named by their key, not their case
      {SDLK_0, 0, 48},
      {SDLK_9, 0, 57},
      {SDLK_F1, 0, 112},
      {SDLK_F12, 0, 123},
      {SDLK_F13, 0, 124},
      {SDLK_F24, 0, 135},
      {SDLK_AC_BACK, 0, 166},
      {SDLK_AC_FORWARD, 0, 167},
      {SDLK_AUDIONEXT, 0, 176},
      {SDLK_AUDIOPREV, 0, 177},
      {SDLK_AUDIOSTOP, 0, 178},
      {SDLK_AUDIOPLAY, 0, 179},
      {SDLK_LGUI, 0, 91},
      {SDLK_LCTRL, 0, 162},
      {SDLK_COMMA, 0, 188},
      // The keypad: digits with Num Lock, its printed navigation keys without.
      {SDLK_KP_6, KMOD_NUM, 102},
      {SDLK_KP_6, 0, 39},
      {SDLK_KP_9, 0, 33},
      {SDLK_KP_3, 0, 34},
      {SDLK_KP_7, 0, 36},
      {SDLK_KP_1, 0, 35},
      {SDLK_KP_0, KMOD_NUM, 96},
      {SDLK_KP_PERIOD, KMOD_NUM, 110},
      {SDLK_KP_PERIOD, 0, 46},
      {SDLK_KP_PLUS, 0, 107},
      // Keys the tables cannot name.
      {SDLK_UNKNOWN, 0, 0},
      {SDLK_KP_HEXADECIMAL, 0, 0},
      {SDLK_BRIGHTNESSUP, 0, 0},
      {0xE9, 0, 0},  // a keycode that is a character of a national layout
      {-1, 0, 0},
  };
  for (const TCase& c : cases) {
    // Every row runs in one loop, so the trace puts the failing keycode in the report.
    SCOPED_TRACE(testing::Message() << "keycode " << c.Key);
    EXPECT_EQ(VirtualKeyOf(c.Key, c.Modifiers), c.Expected);
  }
}

// Shift-state bits add up by OR. GUI is 1, Shift 2, Alt 4 and Ctrl 8; the left, right and middle
// buttons are 16, 32 and 64. For example, Alt and GUI with the left and middle buttons give 4 + 1
// + 16 + 64 = 85. X1 and X2 add nothing.
TEST(KeyCodes, ShiftStateBitsFromModifiersAndButtons) {
  struct TCase {
    uint16_t Modifiers;
    uint32_t Buttons;
    TShiftState Expected;
  };
  const TCase cases[] = {
      {KMOD_NONE, 0, 0},
      {KMOD_LGUI, 0, 1},
      {KMOD_RGUI, 0, 1},
      {KMOD_LSHIFT, 0, 2},
      {KMOD_RSHIFT, 0, 2},
      {KMOD_LALT, 0, 4},
      {KMOD_RALT, 0, 4},
      {KMOD_LCTRL, 0, 8},
      {KMOD_RCTRL, 0, 8},
      {KMOD_NUM | KMOD_CAPS | KMOD_MODE, 0, 0},  // lock states are no shift state
      {KMOD_LCTRL | KMOD_RSHIFT, 0, 10},
      {0, SDL_BUTTON_LMASK, 16},
      {0, SDL_BUTTON_RMASK, 32},
      {0, SDL_BUTTON_MMASK, 64},
      {0, SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, 0},
      {KMOD_LALT | KMOD_LGUI, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK, 85},
  };
  for (const TCase& c : cases) {
    // Both inputs go into the trace because a row is only identified by the pair.
    SCOPED_TRACE(testing::Message() << c.Modifiers << " " << c.Buttons);
    EXPECT_EQ(ShiftStateOf(c.Modifiers, c.Buttons), c.Expected);
  }
}

// MouseButtonOf numbers left, middle and right as 1, 2 and 4, which are not the shift-state bits
// 16, 64 and 32. X1 has no number here and gives 0.
TEST(KeyCodes, MouseButtonsOfTheHandler) {
  EXPECT_EQ(MouseButtonOf(SDL_BUTTON_LEFT), 1);
  EXPECT_EQ(MouseButtonOf(SDL_BUTTON_MIDDLE), 2);
  EXPECT_EQ(MouseButtonOf(SDL_BUTTON_RIGHT), 4);
  EXPECT_EQ(MouseButtonOf(SDL_BUTTON_X1), 0);
}

}  // namespace
}  // namespace viv::test
