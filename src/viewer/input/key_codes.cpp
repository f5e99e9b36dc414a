/*
 * Converts SDL keycodes, modifier masks and mouse buttons into the virtual keys and shift bits the
 * key tables use. VirtualKeyOf first computes letters, digits and F1 to F24 from their contiguous
 * ranges. It then checks the keypad table, whose answer depends on Num Lock, and then scans the
 * named-key table; an unmatched key gives vk::None. Several SDL keys share one virtual key, so the
 * mapping cannot be reversed. ShiftStateOf and MouseButtonOf hold no state; they only turn bits
 * and button numbers into the tables' values.
 */
#include "viewer/input/key_codes.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>

#include <array>
#include <type_traits>

namespace viv {
namespace {

// VirtualKeyOf takes the keycode as int32_t, and this assertion keeps that signature in step with
// SDL's own type.
static_assert(std::is_same_v<SDL_Keycode, int32_t>, "SDL keycodes are 32-bit signed");

struct TKeyPair {
  SDL_Keycode Sdl;
  TVirtualKey Virtual;
};

// Every key with a name of its own. Letters, digits and function keys are
// contiguous on both sides and follow below the table.
constexpr std::array kNamedKeys{
    TKeyPair{SDLK_BACKSPACE, vk::Back},
    TKeyPair{SDLK_TAB, vk::Tab},
    TKeyPair{SDLK_CLEAR, vk::Clear},
    TKeyPair{SDLK_RETURN, vk::Return},
    TKeyPair{SDLK_RETURN2, vk::Return},
    TKeyPair{SDLK_KP_ENTER, vk::Return},
    TKeyPair{SDLK_PAUSE, vk::Pause},
    TKeyPair{SDLK_CAPSLOCK, vk::Capital},
    TKeyPair{SDLK_ESCAPE, vk::Escape},
    TKeyPair{SDLK_SPACE, vk::Space},
    TKeyPair{SDLK_PAGEUP, vk::Prior},
    TKeyPair{SDLK_PAGEDOWN, vk::Next},
    TKeyPair{SDLK_END, vk::End},
    TKeyPair{SDLK_HOME, vk::Home},
    TKeyPair{SDLK_LEFT, vk::Left},
    TKeyPair{SDLK_UP, vk::Up},
    TKeyPair{SDLK_RIGHT, vk::Right},
    TKeyPair{SDLK_DOWN, vk::Down},
    TKeyPair{SDLK_SELECT, vk::Select},
    TKeyPair{SDLK_EXECUTE, vk::Execute},
    TKeyPair{SDLK_PRINTSCREEN, vk::Snapshot},
    TKeyPair{SDLK_INSERT, vk::Insert},
    TKeyPair{SDLK_DELETE, vk::Delete},
    TKeyPair{SDLK_HELP, vk::Help},
    TKeyPair{SDLK_LGUI, vk::LeftWin},
    TKeyPair{SDLK_RGUI, vk::RightWin},
    TKeyPair{SDLK_APPLICATION, vk::Apps},
    TKeyPair{SDLK_MENU, vk::Apps},
    TKeyPair{SDLK_SLEEP, vk::Sleep},
    TKeyPair{SDLK_KP_MULTIPLY, vk::Multiply},
    TKeyPair{SDLK_KP_PLUS, vk::Add},
    TKeyPair{SDLK_KP_COMMA, vk::Separator},
    TKeyPair{SDLK_KP_MINUS, vk::Subtract},
    TKeyPair{SDLK_KP_DIVIDE, vk::Divide},
    TKeyPair{SDLK_NUMLOCKCLEAR, vk::NumLock},
    TKeyPair{SDLK_SCROLLLOCK, vk::Scroll},
    TKeyPair{SDLK_LSHIFT, vk::LeftShift},
    TKeyPair{SDLK_RSHIFT, vk::RightShift},
    TKeyPair{SDLK_LCTRL, vk::LeftControl},
    TKeyPair{SDLK_RCTRL, vk::RightControl},
    TKeyPair{SDLK_LALT, vk::LeftMenu},
    TKeyPair{SDLK_RALT, vk::RightMenu},
    TKeyPair{SDLK_AC_BACK, vk::BrowserBack},
    TKeyPair{SDLK_AC_FORWARD, vk::BrowserForward},
    TKeyPair{SDLK_AC_REFRESH, vk::BrowserRefresh},
    TKeyPair{SDLK_AC_STOP, vk::BrowserStop},
    TKeyPair{SDLK_AC_SEARCH, vk::BrowserSearch},
    TKeyPair{SDLK_AC_BOOKMARKS, vk::BrowserFavorites},
    TKeyPair{SDLK_AC_HOME, vk::BrowserHome},
    TKeyPair{SDLK_MUTE, vk::VolumeMute},
    TKeyPair{SDLK_VOLUMEDOWN, vk::VolumeDown},
    TKeyPair{SDLK_VOLUMEUP, vk::VolumeUp},
    TKeyPair{SDLK_AUDIONEXT, vk::MediaNextTrack},
    TKeyPair{SDLK_AUDIOPREV, vk::MediaPrevTrack},
    TKeyPair{SDLK_AUDIOSTOP, vk::MediaStop},
    TKeyPair{SDLK_AUDIOPLAY, vk::MediaPlayPause},
    TKeyPair{SDLK_MAIL, vk::LaunchMail},
    TKeyPair{SDLK_MEDIASELECT, vk::LaunchMediaSelect},
    TKeyPair{SDLK_COMPUTER, vk::LaunchApp1},
    TKeyPair{SDLK_CALCULATOR, vk::LaunchApp2},
    TKeyPair{SDLK_SEMICOLON, vk::Oem1},
    TKeyPair{SDLK_EQUALS, vk::OemPlus},
    TKeyPair{SDLK_COMMA, vk::OemComma},
    TKeyPair{SDLK_MINUS, vk::OemMinus},
    TKeyPair{SDLK_PERIOD, vk::OemPeriod},
    TKeyPair{SDLK_SLASH, vk::Oem2},
    TKeyPair{SDLK_BACKQUOTE, vk::Oem3},
    TKeyPair{SDLK_LEFTBRACKET, vk::Oem4},
    TKeyPair{SDLK_BACKSLASH, vk::Oem5},
    TKeyPair{SDLK_RIGHTBRACKET, vk::Oem6},
    TKeyPair{SDLK_QUOTE, vk::Oem7},
    TKeyPair{SDLK_LESS, vk::Oem102},
};

// Keypad keys that change with Num Lock: the digit with it on, the printed
// navigation key with it off.
struct TKeypadPair {
  SDL_Keycode Sdl;
  TVirtualKey WithNumLock;
  TVirtualKey WithoutNumLock;
};
// This table is searched before kNamedKeys. Without Num Lock, keypad 5 gives Clear and the keypad
// period gives Delete. The keypad operator keys are in kNamedKeys because Num Lock does not change
// them.
constexpr std::array kKeypadKeys{
    TKeypadPair{SDLK_KP_0, vk::Numpad0 + 0, vk::Insert},
    TKeypadPair{SDLK_KP_1, vk::Numpad0 + 1, vk::End},
    TKeypadPair{SDLK_KP_2, vk::Numpad0 + 2, vk::Down},
    TKeypadPair{SDLK_KP_3, vk::Numpad0 + 3, vk::Next},
    TKeypadPair{SDLK_KP_4, vk::Numpad0 + 4, vk::Left},
    TKeypadPair{SDLK_KP_5, vk::Numpad0 + 5, vk::Clear},
    TKeypadPair{SDLK_KP_6, vk::Numpad0 + 6, vk::Right},
    TKeypadPair{SDLK_KP_7, vk::Numpad0 + 7, vk::Home},
    TKeypadPair{SDLK_KP_8, vk::Numpad0 + 8, vk::Up},
    TKeypadPair{SDLK_KP_9, vk::Numpad0 + 9, vk::Prior},
    TKeypadPair{SDLK_KP_PERIOD, vk::Decimal, vk::Delete},
};

// SDL's letter keycodes are the lowercase characters, so SDLK_a + 25 is 'z'.
constexpr int kLetters = 26;
constexpr int kDigits = 10;
constexpr int kFunctionKeysLow = 12;  // F1 .. F12, then F13 .. F24 elsewhere in SDL's range

}  // namespace

TVirtualKey VirtualKeyOf(int32_t key, uint16_t modifiers) {
  // Each lowercase code maps to an uppercase-valued virtual key; for example, 'c' becomes 65 + 2 =
  // 67.
  if (key >= SDLK_a && key < SDLK_a + kLetters) return vk::LetterA + (key - SDLK_a);
  // '0' to '9' of the main row map to 48 to 57; keypad digits have other SDL codes and are handled
  // below.
  if (key >= SDLK_0 && key < SDLK_0 + kDigits) return vk::Digit0 + (key - SDLK_0);
  if (key >= SDLK_F1 && key < SDLK_F1 + kFunctionKeysLow) return vk::F1 + (key - SDLK_F1);
  // F13 becomes 112 + 12 = 124, and F24 becomes 135, which is vk::F24.
  if (key >= SDLK_F13 && key <= SDLK_F24) return vk::F1 + kFunctionKeysLow + (key - SDLK_F13);
  // Num Lock is read only from modifiers. With the default 0 it counts as off, so keypad 4 becomes
  // Left.
  for (const TKeypadPair& pair : kKeypadKeys)
    if (pair.Sdl == key) return (modifiers & KMOD_NUM) ? pair.WithNumLock : pair.WithoutNumLock;
  // The first match wins. Return and Apps each have several SDL keys here.
  for (const TKeyPair& pair : kNamedKeys)
    if (pair.Sdl == key) return pair.Virtual;
  return vk::None;
}

// KMOD_SHIFT, KMOD_CTRL, KMOD_ALT and KMOD_GUI each cover both sides, so the left and right
// modifier keys give the same bit.
TShiftState ShiftStateOf(uint16_t modifiers, uint32_t buttons) {
  TShiftState state = 0;
  if (modifiers & KMOD_GUI) state |= kShiftWindows;
  if (modifiers & KMOD_SHIFT) state |= kShiftShift;
  if (modifiers & KMOD_ALT) state |= kShiftAlt;
  if (modifiers & KMOD_CTRL) state |= kShiftCtrl;
  // Side buttons have no shift bit here and are dropped.
  if (buttons & SDL_BUTTON_LMASK) state |= kShiftLeftButton;
  if (buttons & SDL_BUTTON_RMASK) state |= kShiftRightButton;
  if (buttons & SDL_BUTTON_MMASK) state |= kShiftMiddleButton;
  return state;
}

// MouseAction tests only kMouseLeft and kMouseRight, so middle and unmapped buttons select no
// mapped action.
int32_t MouseButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    default: return kMouseNoButton;
  }
}

}  // namespace viv
