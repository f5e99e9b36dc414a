/*
 * Builds and parses the strings that name text pictures: the style word list, "family:style" font
 * keys, the "Text: " name with eight colon-separated settings and a quoted text, the case-run
 * encoding of its lines, and the "VectTxt2: " key of a stored vector text. Formatting goes through
 * StyleWords and FormatNameNumber, so equal settings give equal strings. Parsing keeps defaults
 * for fields that are missing or do not read. MakeVectorTextKey reparses a picture name and copies
 * its text field as it stands, and ParseVectorTextKey decodes case runs before it splits the key.
 */
#include "text/names/text_picture_name.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/text.h"
#include "project/value_syntax.h"

namespace viv {
namespace {

struct TStyleWord {
  uint8_t Flag;
  std::string_view Word;
};
constexpr std::array<TStyleWord, 4> kStyleWordTable = {{{kStyleBold, "Bold"},
                                                        {kStyleItalic, "Italic"},
                                                        {kStyleUnderline, "Underline"},
                                                        {kStyleStrikeOut, "StrikeOut"}}};

// Name fields after the prefix: font, scale, sub-pixel x and y, style,
// alignment, height ratio, line spacing, text.
constexpr size_t kNameFieldCount = 9;
constexpr size_t kTextField = 8;

// A character is upper case when lowering it changes it. Digits, punctuation and other caseless
// characters count as lower case.
bool IsUpperCase(std::string_view character) { return LowerCase(character) != character; }

void ReadNumber(std::string_view field, double& value) {
  // A field that does not parse, or parses to an infinity or NaN, leaves the value as it was.
  if (auto parsed = ParseReal(field); parsed && std::isfinite(*parsed)) value = *parsed;
}

}  // namespace

std::string StyleWords(uint8_t style) {
  std::string words;
  for (const TStyleWord& entry : kStyleWordTable) {
    if (!(style & entry.Flag)) continue;
    if (!words.empty()) words.push_back(',');
    words.append(entry.Word);
  }
  return words;
}

uint8_t ParseStyleWords(std::string_view words) {
  uint8_t style = 0;
  for (std::string_view word : SplitFields(words, ',')) {
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    for (const TStyleWord& entry : kStyleWordTable)
      if (word == entry.Word) style |= entry.Flag;
  }
  return style;
}

std::string MakeFontKey(std::string_view family, uint8_t style) {
  std::string key(family);
  key.push_back(':');
  key.append(StyleWords(style));
  return key;
}

TFontKeyParts ParseFontKey(std::string_view key) {
  size_t colon = key.find(':');
  // Without a colon the whole key is the family and the style is 0.
  if (colon == std::string_view::npos) return {std::string(key), 0};
  std::string_view rest = key.substr(colon + 1);
  // The style words end at a second colon if there is one; anything after it is ignored.
  return {std::string(key.substr(0, colon)), ParseStyleWords(rest.substr(0, rest.find(':')))};
}

std::string FormatNameNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  char text[64];
  // %.6f always writes a point, so the trailing-zero loop stops at the point or at a non-zero
  // digit. For example, 12.5 gives "12.500000" and then "12.5", and 1 gives "1.000000", then "1."
  // and then "1".
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string result(text);
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  // One picture, one name: a value that rounds to zero is written "0".
  if (result == "-0") result = "0";
  return result;
}

std::string MakeTextPictureName(const TTextParams& params, const std::vector<std::string>& lines) {
  std::string name(kTextPicturePrefix);
  name += params.FontName;
  name += ':' + FormatNameNumber(params.Scale);
  name += ':' + FormatNameNumber(params.SubPixelX);
  name += ':' + FormatNameNumber(params.SubPixelY);
  name += ':' + StyleWords(params.Style);
  // to_string promotes the uint8_t, so the alignment is written as a digit, not as a raw
  // character.
  name += ':' + std::to_string(params.Alignment);
  name += ':' + FormatNameNumber(params.HeightRatio);
  name += ':' + std::to_string(params.LineSpacing);
  name += ":\"";
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines are joined with CR LF inside the quotes, which SplitTextField reads back as one break
    // each.
    if (i) name += "\r\n";
    name += lines[i];
  }
  name += '"';
  return name;
}

TParsedTextName ParseTextPictureName(std::string_view name) {
  TParsedTextName parsed;
  // Only the prefix's length is skipped; its characters are not checked. A name no longer than the
  // prefix leaves every field empty.
  std::string_view rest =
      name.size() > kTextPicturePrefix.size() ? name.substr(kTextPicturePrefix.size()) : "";
  std::array<std::string_view, kNameFieldCount> fields{};
  size_t count = 0;
  // Reads up to eight fields that end in a colon. A field with no colon after it takes the rest
  // and stops the loop, so the later fields stay empty and keep their defaults.
  while (count < kTextField) {
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
      fields[count++] = rest;
      rest = {};
      break;
    }
    fields[count++] = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
  }
  // The text runs to the end of the name, so it may hold ":".
  if (count == kTextField) fields[count++] = rest;
  TTextParams& params = parsed.Params;
  // An empty font field keeps the default font name.
  if (!fields[0].empty()) params.FontName = std::string(fields[0]);
  ReadNumber(fields[1], params.Scale);
  double x = 0, y = 0;
  ReadNumber(fields[2], x);
  ReadNumber(fields[3], y);
  params.SubPixelX = static_cast<float>(x);
  params.SubPixelY = static_cast<float>(y);
  params.Style = ParseStyleWords(fields[4]);
  // An alignment outside 0 to 2 keeps the default of 1.
  if (auto alignment = ParseInt32(fields[5]); alignment && *alignment >= 0 && *alignment <= 2)
    params.Alignment = static_cast<uint8_t>(*alignment);
  ReadNumber(fields[6], params.HeightRatio);
  if (auto spacing = ParseInt32(fields[7])) params.LineSpacing = *spacing;
  // A name with fewer than eight colons has an empty text field and so no lines.
  parsed.Lines = SplitTextField(fields[kTextField]);
  return parsed;
}

std::vector<std::string> SplitTextField(std::string_view field) {
  // The front and back quotes are stripped independently, and only when the field is longer than
  // one character, so a lone quote stays as a one-character line.
  if (field.size() > 1) {
    if (field.front() == '"') field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
  }
  std::vector<std::string> lines;
  if (field.empty()) return lines;
  std::string line;
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\r' && c != '\n') {
      line.push_back(c);
      continue;
    }
    // CR LF and LF CR are one break each.
    char partner = c == '\r' ? '\n' : '\r';
    // For example, "a\r\nb\n\rc" gives "a", "b" and "c", while "a\n\nb" gives "a", "" and "b".
    if (i + 1 < field.size() && field[i + 1] == partner) ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // The last piece is always added, so "a\r\n" gives "a" and a final empty line.
  lines.push_back(std::move(line));
  return lines;
}

std::string EncodeCaseRuns(std::string_view line) {
  std::string encoded;
  bool open = false;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t start = pos;
    // Steps over one whole code point, so multi-byte characters are tested and copied whole.
    NextCodePoint(line, pos);
    std::string_view character = line.substr(start, pos - start);
    // A bracket closes any open run and is doubled, and it never opens a run, so the decoder can
    // tell it from a run marker.
    if (character == "<" || character == ">") {
      if (open) encoded.push_back('>');
      open = false;
      encoded.append(character);
      encoded.append(character);
      continue;
    }
    bool upper = IsUpperCase(character);
    // A marker is written only where the case changes. For example, "abCDe" becomes "ab<CD>e" and
    // "A<b" becomes "<A><<b".
    if (upper != open) encoded.push_back(upper ? '<' : '>');
    open = upper;
    encoded.append(character);
  }
  if (open) encoded.push_back('>');
  return encoded;
}

std::vector<std::string> EncodeCaseRuns(const std::vector<std::string>& lines) {
  std::vector<std::string> encoded;
  encoded.reserve(lines.size());
  for (const std::string& line : lines) encoded.push_back(EncodeCaseRuns(line));
  return encoded;
}

std::string DecodeCaseRuns(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A doubled bracket gives one literal bracket. A single "<" copies the text up to the next ">"
    // without changing its case, and a lone ">" is copied as it is.
    if ((c == '<' || c == '>') && i + 1 < text.size() && text[i + 1] == c) {
      decoded.push_back(c);
      i += 2;
    } else if (c == '<') {
      size_t close = text.find('>', i + 1);
      // A run that is never closed extends to the end of the text.
      size_t end = close == std::string_view::npos ? text.size() : close;
      decoded.append(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      decoded.push_back(c);
      ++i;
    }
  }
  return decoded;
}

std::string MakeVectorTextKey(std::string_view textPictureName) {
  // The parse is used only for the font name and style; an empty font field yields the default
  // name.
  TParsedTextName parsed = ParseTextPictureName(textPictureName);
  // The text field exactly as the name holds it: everything after the eighth ":".
  std::string_view rest =
      textPictureName.substr(std::min(textPictureName.size(), kTextPicturePrefix.size()));
  // Skips eight colon-ended fields, so the text field keeps its quotes and case encoding; a name
  // with fewer colons gives an empty text.
  for (size_t i = 0; i < kTextField && !rest.empty(); ++i) {
    size_t colon = rest.find(':');
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  std::string key(kVectorTextPrefix);
  key += parsed.Params.FontName;
  key += ':';
  key += StyleWords(parsed.Params.Style);
  key += ':';
  key += rest;
  return key;
}

TVectorTextKeyParts ParseVectorTextKey(std::string_view key) {
  TVectorTextKeyParts parts;
  // The whole key is case-decoded before it is split, so the family and style words are decoded
  // too.
  std::string decoded = DecodeCaseRuns(
      key.size() > kVectorTextPrefix.size() ? key.substr(kVectorTextPrefix.size()) : "");
  std::string_view rest = decoded;
  size_t first = rest.find(':');
  parts.Family = std::string(rest.substr(0, first));
  // An empty family falls back to the default font name.
  if (parts.Family.empty()) parts.Family = std::string(kDefaultFontName);
  if (first == std::string_view::npos) return parts;
  rest.remove_prefix(first + 1);
  size_t second = rest.find(':');
  parts.Style = ParseStyleWords(rest.substr(0, second));
  if (second == std::string_view::npos) return parts;
  parts.Lines = SplitTextField(rest.substr(second + 1));
  return parts;
}

}  // namespace viv
