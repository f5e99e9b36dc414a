// Button themes: the nine pieces of each state and the caption values that a
// theme's "btn.ini" gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/objects/viv_image.h"

namespace viv {

class TIniFile;

// Positions in the order of the theme file's keys.
enum class TButtonPiece : uint8_t {
  LeftTop,
  Top,
  RightTop,
  Right,
  RightBottom,
  Bottom,
  LeftBottom,
  Left,
  Center
};
inline constexpr size_t kButtonPieceCount = 9;
inline constexpr std::array<std::string_view, kButtonPieceCount> kButtonPieceKeys = {
    "LeftTop", "Top", "RightTop", "Right", "RightBottom", "Bottom", "LeftBottom", "Left", "Center"};

// Normal, hover, pressed.
inline constexpr int kButtonStateCount = 3;
inline constexpr std::array<std::string_view, kButtonStateCount> kButtonStateSections = {
    "NormalState", "HoverState", "ClickState"};

// A piece: a picture file of the theme folder and a rectangle in it, the right
// and bottom edges excluded.
struct TBtnIniString {
  std::string FileName;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool operator==(const TBtnIniString&) const = default;
};

// "file,x1,y1,x2,y2": split at every ","; a missing or unparsable integer is 0.
TBtnIniString ParseBtnIniString(std::string_view value);

using TButtonPieces = std::array<TBtnIniString, kButtonPieceCount>;

struct TButtonTheme {
  std::array<TButtonPieces, kButtonStateCount> States;
  uint32_t CaptionColour = 0xFF000000;  // opaque; the file gives red, green, blue
  float CaptionOffset = 0;
  float MinWidth = 0;
  TFiltering Filtering = TFiltering::Default;

  const TBtnIniString& Piece(int state, TButtonPiece piece) const {
    return States[static_cast<size_t>(state)][static_cast<size_t>(piece)];
  }
  // Every piece picture of every state has this size: the normal state's Right
  // piece ends at the template's width and its Bottom piece at its height.
  int32_t TemplateWidth() const { return Piece(0, TButtonPiece::Right).X2; }
  int32_t TemplateHeight() const { return Piece(0, TButtonPiece::Bottom).Y2; }
};

// Every key of the document, missing ones at their defaults.
TButtonTheme ReadButtonTheme(const TIniFile& file);

}  // namespace viv
