/*
 * Reads a theme's btn.ini into a TButtonTheme: nine piece lines for each of the three state
 * sections, plus the optional caption values of TextParams.
 */
#include "text/buttons/button_theme.h"

#include "base/clamped_numbers.h"
#include "project/ini_tree.h"
#include "project/value_syntax.h"

namespace viv {

// For example, "edge.png,0,0,10,20" gives edge.png with the rectangle 0,0 to 10,20, while
// "a.png,5" gives X1 5 and zeros.
TBtnIniString ParseBtnIniString(std::string_view value) {
  std::vector<std::string_view> fields = SplitFields(value, ',');
  TBtnIniString piece;
  auto integer = [&](size_t index) {
    return index < fields.size() ? ParseInt32(fields[index]).value_or(0) : 0;
  };
  if (!fields.empty()) piece.FileName = std::string(fields[0]);
  piece.X1 = integer(1);
  piece.Y1 = integer(2);
  piece.X2 = integer(3);
  piece.Y2 = integer(4);
  return piece;
}

TButtonTheme ReadButtonTheme(const TIniFile& file) {
  TButtonTheme theme;
  for (size_t state = 0; state < kButtonStateSections.size(); ++state) {
    for (size_t piece = 0; piece < kButtonPieceKeys.size(); ++piece)
      theme.States[state][piece] =
          ParseBtnIniString(file.ReadText(kButtonStateSections[state], kButtonPieceKeys[piece]));
  }
  constexpr std::string_view kText = "TextParams";
  const TIniSection* text = file.FindSection(kText);
  // Without a TextParams section the caption values keep their defaults.
  if (!text) return theme;
  // Alpha is forced opaque and only the low 24 bits are kept, so 0x00123456 becomes 0xFF123456.
  theme.CaptionColour = 0xFF000000 | (text->ReadColour("Color", 0xFF000000) & 0xFFFFFF);
  theme.CaptionOffset = ClampToFloat(text->ReadReal("BtnOffset", 0));
  theme.MinWidth = ClampToFloat(text->ReadReal("BtnMinWidth", 0));
  // The index of the matched name becomes the filtering value, with Default as the fallback.
  theme.Filtering = static_cast<TFiltering>(text->ReadIndex(
      "Filtering", {"Nearest", "Bilinear", "Default"}, static_cast<int>(TFiltering::Default)));
  return theme;
}

}  // namespace viv
