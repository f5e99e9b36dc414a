// How a text picture is named: style words, font keys, the "Text: " picture
// name with its nine fields, the case runs of its lines and the key of the
// stored vector text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viv {

// Style flags.
inline constexpr uint8_t kStyleBold = 1;
inline constexpr uint8_t kStyleItalic = 2;
inline constexpr uint8_t kStyleUnderline = 4;
inline constexpr uint8_t kStyleStrikeOut = 8;

inline constexpr std::string_view kDefaultFontName = "Arial";
inline constexpr std::string_view kTextPicturePrefix = "Text: ";
inline constexpr std::string_view kVectorTextPrefix = "VectTxt2: ";
inline constexpr std::string_view kGlyphCachePrefix = "VectTextCache: ";

// "Bold,Italic,Underline,StrikeOut" for the flags that are set, in that order.
std::string StyleWords(uint8_t style);
// Words split at ","; blanks and tabs before a word skipped; unknown words
// ignored; letter case matters.
uint8_t ParseStyleWords(std::string_view words);

// Family + ":" + style words.
std::string MakeFontKey(std::string_view family, uint8_t style);
struct TFontKeyParts {
  std::string Family;
  uint8_t Style = 0;
};
TFontKeyParts ParseFontKey(std::string_view key);

// The settings of one text picture.
struct TTextParams {
  std::string FontName{kDefaultFontName};
  uint8_t Style = 0;
  uint8_t Alignment = 1;  // 0 left, 1 centre, 2 right
  int32_t LineSpacing = 0;
  uint32_t Colour = 0xFFFFFFFF;  // not part of the name: the picture is white
  double Scale = 1.0;            // picture pixels per font unit
  double HeightRatio = 1.0;
  float SubPixelX = 0, SubPixelY = 0;
};

// Six decimals, trailing zeros and a trailing point removed ("12.5", "1").
std::string FormatNameNumber(double value);

// Lines already case-encoded.
std::string MakeTextPictureName(const TTextParams& params, const std::vector<std::string>& lines);
struct TParsedTextName {
  TTextParams Params;
  std::vector<std::string> Lines;
};
// Fields that do not parse keep their defaults; the lines are as they stand in
// the name (still case-encoded unless the caller decoded the name first).
TParsedTextName ParseTextPictureName(std::string_view name);
// The text field without its quotes, split at CR, LF, CR LF or LF CR. An empty
// text has no line; a text that ends in a line break has a final empty line.
std::vector<std::string> SplitTextField(std::string_view field);

// Upper-case runs between "<" and ">", literal "<" and ">" doubled.
std::string EncodeCaseRuns(std::string_view line);
std::vector<std::string> EncodeCaseRuns(const std::vector<std::string>& lines);
std::string DecodeCaseRuns(std::string_view text);

// "VectTxt2: " + font name + ":" + style words + ":" + the name's text field.
std::string MakeVectorTextKey(std::string_view textPictureName);
// The family, style and lines of a vector text key, decoded.
struct TVectorTextKeyParts {
  std::string Family;
  uint8_t Style = 0;
  std::vector<std::string> Lines;
};
TVectorTextKeyParts ParseVectorTextKey(std::string_view key);

}  // namespace viv
