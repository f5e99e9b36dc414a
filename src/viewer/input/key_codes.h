// The player's key tables use Windows virtual-key codes and shift-state bits;
// SDL's keycodes, modifiers and mouse buttons are turned into those here, in
// one table, so that the rest of the input code never sees SDL.
#pragma once

#include <cstdint>

namespace viv {

using TVirtualKey = uint16_t;

// Virtual-key codes of the key tables. Anything at or above kVirtualKeyLimit
// is never bound.
namespace vk {
inline constexpr TVirtualKey None = 0;
inline constexpr TVirtualKey Back = 8;
inline constexpr TVirtualKey Tab = 9;
inline constexpr TVirtualKey Clear = 12;
inline constexpr TVirtualKey Return = 13;
inline constexpr TVirtualKey Shift = 16;
inline constexpr TVirtualKey Control = 17;
inline constexpr TVirtualKey Menu = 18;  // Alt
inline constexpr TVirtualKey Pause = 19;
inline constexpr TVirtualKey Capital = 20;
inline constexpr TVirtualKey Escape = 27;
inline constexpr TVirtualKey Space = 32;
inline constexpr TVirtualKey Prior = 33;  // Page Up
inline constexpr TVirtualKey Next = 34;   // Page Down
inline constexpr TVirtualKey End = 35;
inline constexpr TVirtualKey Home = 36;
inline constexpr TVirtualKey Left = 37;
inline constexpr TVirtualKey Up = 38;
inline constexpr TVirtualKey Right = 39;
inline constexpr TVirtualKey Down = 40;
inline constexpr TVirtualKey Select = 41;
inline constexpr TVirtualKey Execute = 43;
inline constexpr TVirtualKey Snapshot = 44;  // Print Screen
inline constexpr TVirtualKey Insert = 45;
inline constexpr TVirtualKey Delete = 46;
inline constexpr TVirtualKey Help = 47;
inline constexpr TVirtualKey Digit0 = 48;   // '0' .. '9' are 48 .. 57
inline constexpr TVirtualKey LetterA = 65;  // 'A' .. 'Z' are 65 .. 90
inline constexpr TVirtualKey LetterP = 80;
inline constexpr TVirtualKey LeftWin = 91;
inline constexpr TVirtualKey RightWin = 92;
inline constexpr TVirtualKey Apps = 93;
inline constexpr TVirtualKey Sleep = 95;
inline constexpr TVirtualKey Numpad0 = 96;  // .. Numpad9 = 105
inline constexpr TVirtualKey Multiply = 106;
inline constexpr TVirtualKey Add = 107;
inline constexpr TVirtualKey Separator = 108;
inline constexpr TVirtualKey Subtract = 109;
inline constexpr TVirtualKey Decimal = 110;
inline constexpr TVirtualKey Divide = 111;
inline constexpr TVirtualKey F1 = 112;  // .. F24 = 135
inline constexpr TVirtualKey F24 = 135;
inline constexpr TVirtualKey NumLock = 144;
inline constexpr TVirtualKey Scroll = 145;
inline constexpr TVirtualKey LeftShift = 160;
inline constexpr TVirtualKey RightShift = 161;
inline constexpr TVirtualKey LeftControl = 162;
inline constexpr TVirtualKey RightControl = 163;
inline constexpr TVirtualKey LeftMenu = 164;
inline constexpr TVirtualKey RightMenu = 165;
inline constexpr TVirtualKey BrowserBack = 166;
inline constexpr TVirtualKey BrowserForward = 167;
inline constexpr TVirtualKey BrowserRefresh = 168;
inline constexpr TVirtualKey BrowserStop = 169;
inline constexpr TVirtualKey BrowserSearch = 170;
inline constexpr TVirtualKey BrowserFavorites = 171;
inline constexpr TVirtualKey BrowserHome = 172;
inline constexpr TVirtualKey VolumeMute = 173;
inline constexpr TVirtualKey VolumeDown = 174;
inline constexpr TVirtualKey VolumeUp = 175;
inline constexpr TVirtualKey MediaNextTrack = 176;
inline constexpr TVirtualKey MediaPrevTrack = 177;
inline constexpr TVirtualKey MediaStop = 178;
inline constexpr TVirtualKey MediaPlayPause = 179;
inline constexpr TVirtualKey LaunchMail = 180;
inline constexpr TVirtualKey LaunchMediaSelect = 181;
inline constexpr TVirtualKey LaunchApp1 = 182;  // "My Computer"
inline constexpr TVirtualKey LaunchApp2 = 183;  // calculator
inline constexpr TVirtualKey Oem1 = 186;        // ;:
inline constexpr TVirtualKey OemPlus = 187;     // =+
inline constexpr TVirtualKey OemComma = 188;
inline constexpr TVirtualKey OemMinus = 189;
inline constexpr TVirtualKey OemPeriod = 190;
inline constexpr TVirtualKey Oem2 = 191;    // /?
inline constexpr TVirtualKey Oem3 = 192;    // `~
inline constexpr TVirtualKey Oem4 = 219;    // [{
inline constexpr TVirtualKey Oem5 = 220;    // backslash
inline constexpr TVirtualKey Oem6 = 221;    // ]}
inline constexpr TVirtualKey Oem7 = 222;    // '"
inline constexpr TVirtualKey Oem102 = 226;  // the extra key of ISO keyboards (<>)
}  // namespace vk

inline constexpr TVirtualKey kVirtualKeyLimit = 256;

// The virtual key of an SDL keycode; vk::None for keys the tables cannot name.
// sdlModifiers (SDL_Keymod) decides the keypad: with Num Lock on its digits are
// the numeric-pad keys, with it off they are the navigation keys they are
// printed with (keypad 6 is Right), as the Windows keyboard driver reports them.
TVirtualKey VirtualKeyOf(int32_t sdlKeycode, uint16_t sdlModifiers = 0);

// Shift-state bits of key and mouse events.
using TShiftState = uint8_t;
inline constexpr TShiftState kShiftWindows = 1;
inline constexpr TShiftState kShiftShift = 2;
inline constexpr TShiftState kShiftAlt = 4;
inline constexpr TShiftState kShiftCtrl = 8;
inline constexpr TShiftState kShiftLeftButton = 16;
inline constexpr TShiftState kShiftRightButton = 32;
inline constexpr TShiftState kShiftMiddleButton = 64;

// sdlModifiers: SDL_Keymod (SDL_GetModState or the key event's mod);
// sdlButtons: a mask of SDL_BUTTON(n) bits of the buttons held. For a mouse
// event pass the buttons held after it (a press includes its button, a
// release does not), as the key tables expect.
TShiftState ShiftStateOf(uint16_t sdlModifiers, uint32_t sdlButtons = 0);

// Mouse buttons of the mouse handler.
inline constexpr int32_t kMouseNoButton = 0;
inline constexpr int32_t kMouseLeft = 1;
inline constexpr int32_t kMouseMiddle = 2;
inline constexpr int32_t kMouseRight = 4;
// SDL_BUTTON_LEFT/MIDDLE/RIGHT; other buttons (side buttons) give kMouseNoButton.
int32_t MouseButtonOf(uint8_t sdlButton);

}  // namespace viv
