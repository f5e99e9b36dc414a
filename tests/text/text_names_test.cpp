/*
 * Tests the helpers that build and read text picture names. Style flags are written as
 * comma-separated words, and font keys as "family:style". Numbers are written in a short form.
 * Upper-case runs of each line are marked with angle brackets. The "Text: " name packs font,
 * scale, offsets, style, alignment, height ratio, spacing and a quoted text field. The vector text
 * key keeps only family, style and text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/names/text_picture_name.h"

namespace viv {
namespace {

using TLines = std::vector<std::string>;

// Words always come out in the order Bold, Italic, Underline, StrikeOut, whatever order the flags
// were combined in; 15 sets all four.
TEST(TextNames, StyleWords) {
  struct TCase {
    uint8_t Style;
    std::string Words;
  };
  const TCase kCases[] = {
      {0, ""},
      {kStyleBold, "Bold"},
      {kStyleItalic | kStyleBold, "Bold,Italic"},
      {kStyleStrikeOut | kStyleUnderline, "Underline,StrikeOut"},
      {15, "Bold,Italic,Underline,StrikeOut"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Words);
    EXPECT_EQ(StyleWords(c.Style), c.Words);
    // Parsing the written words gives the same flags back, and the empty string gives 0.
    EXPECT_EQ(ParseStyleWords(c.Words), c.Style);
  }
}

// Leading blanks and tabs before a word are skipped. Unknown words and empty items are ignored,
// and a repeated word just sets its flag again.
TEST(TextNames, ReadingStyleWords) {
  struct TCase {
    std::string Words;
    uint8_t Style;
  };
  const TCase kCases[] = {
      {" Bold,\tItalic", kStyleBold | kStyleItalic},
      {"bold,ITALIC", 0},              // letter case matters
      {"Bold ,Italic", kStyleItalic},  // blanks only skipped before a word
      {"Heavy,StrikeOut,,", kStyleStrikeOut},
      {"Underline,Underline", kStyleUnderline},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Words);
    EXPECT_EQ(ParseStyleWords(c.Words), c.Style);
  }
}

// The colon is written even with no style. A key without a colon is all family with style 0, and
// the family may contain spaces.
TEST(TextNames, FontKeys) {
  EXPECT_EQ(MakeFontKey("Arial", 0), "Arial:");
  EXPECT_EQ(MakeFontKey("Arial", kStyleBold | kStyleItalic), "Arial:Bold,Italic");
  TFontKeyParts parts = ParseFontKey("Times New Roman:Italic");
  EXPECT_EQ(parts.Family, "Times New Roman");
  EXPECT_EQ(parts.Style, kStyleItalic);
  EXPECT_EQ(ParseFontKey("Arial").Family, "Arial");
  EXPECT_EQ(ParseFontKey("Arial").Style, 0);
}

// The cases fit rounding to six decimals and then dropping trailing zeros and the point. So
// 1234.5000001 gives "1234.5", and -0.0000001 rounds to zero and gives "0", not "-0".
TEST(TextNames, NumberWriting) {
  struct TCase {
    double Value;
    std::string Text;
  };
  const TCase kCases[] = {
      {1, "1"},
      {12.5, "12.5"},
      {0, "0"},
      {-0.25, "-0.25"},
      {1.0 / 3, "0.333333"},
      {2.0 / 3, "0.666667"},
      {100, "100"},
      {-0.0000001, "0"},
      {0.0000004, "0"},
      {1234.5000001, "1234.5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FormatNameNumber(c.Value), c.Text);
  }
}

// Each run of upper-case letters is wrapped in "<...>", and a literal bracket outside a run is
// doubled. For "A>", the run gives "<A>" and the ">" gives ">>". Blanks, digits and punctuation
// end a run.
TEST(TextNames, CaseEncoding) {
  struct TCase {
    std::string Line, Encoded;
  };
  const TCase kCases[] = {
      {"Hello <World>", "<H>ello <<<W>orld>>"},
      {"HELLO WORLD", "<HELLO> <WORLD>"},
      {"ABC", "<ABC>"},
      {"abc", "abc"},
      {"", ""},
      {"A<B", "<A><<<B>"},
      {"A>", "<A>>>"},
      {"<<>>", "<<<<>>>>"},
      {"x:Y", "x:<Y>"},
      {"123 !", "123 !"},
      // Letters outside ASCII: their lower-case forms differ too.
      {"\xC3\x84pfel \xC3\xBC\xC3\x9C", "<\xC3\x84>pfel \xC3\xBC<\xC3\x9C>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(EncodeCaseRuns(c.Line), c.Encoded);
    // Decoding undoes the encoding exactly for every case above.
    EXPECT_EQ(DecodeCaseRuns(c.Encoded), c.Line);
  }
}

// A run left open lasts to the end of the text. A ">" outside a run stays as it is, and an empty
// run adds nothing.
TEST(TextNames, DecodingOddRuns) {
  struct TCase {
    std::string Text, Decoded;
  };
  const TCase kCases[] = {
      {"<ABC", "ABC"},       // an open run goes to the end
      {"a<b<c>d", "ab<cd"},  // inside a run "<" is a character
      {">x", ">x"},
      {"<>", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DecodeCaseRuns(c.Text), c.Decoded);
  }
}

// Lines are joined with CRLF inside the quotes, so a trailing empty line leaves a trailing CRLF.
// Colons inside the text do not split the field.
TEST(TextNames, PictureNameFields) {
  TTextParams params;
  params.FontName = "Times New Roman";
  params.Style = kStyleBold | kStyleUnderline;
  params.Alignment = 2;
  params.LineSpacing = -20;
  params.Scale = 12.5;
  params.HeightRatio = 0.5;
  params.SubPixelX = 0.25f;
  params.SubPixelY = -0.75f;
  std::string name = MakeTextPictureName(params, EncodeCaseRuns(TLines{"Hello", "a:b", ""}));
  EXPECT_EQ(
      name,
      "Text: Times New Roman:12.5:0.25:-0.75:Bold,Underline:2:0.5:-20:\"<H>ello\r\na:b\r\n\"");
  // The parsed lines stay encoded, as "<H>ello" shows.
  TParsedTextName parsed = ParseTextPictureName(name);
  EXPECT_EQ(parsed.Params.FontName, "Times New Roman");
  EXPECT_EQ(parsed.Params.Style, kStyleBold | kStyleUnderline);
  EXPECT_EQ(parsed.Params.Alignment, 2);
  EXPECT_EQ(parsed.Params.LineSpacing, -20);
  EXPECT_EQ(parsed.Params.Scale, 12.5);
  EXPECT_EQ(parsed.Params.HeightRatio, 0.5);
  EXPECT_EQ(parsed.Params.SubPixelX, 0.25f);
  EXPECT_EQ(parsed.Params.SubPixelY, -0.75f);
  EXPECT_EQ(parsed.Lines, (TLines{"<H>ello", "a:b", ""}));
  // These are the defaults: Arial, scale 1, offsets 0, no style, alignment 1, ratio 1 and spacing
  // 0.
  EXPECT_EQ(MakeTextPictureName(TTextParams{}, {"x"}), "Text: Arial:1:0:0::1:1:0:\"x\"");
}

// Missing fields keep their defaults. So do fields that do not parse: overflow "1e999", "nan",
// "?", alignment 7 and the non-integer spacing "1.5".
TEST(TextNames, FieldsThatDoNotParseKeepDefaults) {
  struct TCase {
    std::string Name;
    double Scale, Ratio;
    float X, Y;
    uint8_t Alignment;
    int32_t Spacing;
    TLines Lines;
  };
  const TCase kCases[] = {
      {"Text: Arial:abc:x:y::7:?:1.5:\"t\"", 1, 1, 0, 0, 1, 0, {"t"}},
      {"Text: Arial:2", 2, 1, 0, 0, 1, 0, {}},
      {"Text: ", 1, 1, 0, 0, 1, 0, {}},
      {"Text: Arial:1e999:0:0::0:nan:5:", 1, 1, 0, 0, 0, 5, {}},
      {"Text: Arial:3:0.5:-0.5:Bold:2:4:10:\"a\r\n\r\nb\"",
       3,
       4,
       0.5f,
       -0.5f,
       2,
       10,
       {"a", "", "b"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TParsedTextName parsed = ParseTextPictureName(c.Name);
    EXPECT_EQ(parsed.Params.FontName, "Arial");
    EXPECT_EQ(parsed.Params.Scale, c.Scale);
    EXPECT_EQ(parsed.Params.HeightRatio, c.Ratio);
    EXPECT_EQ(parsed.Params.SubPixelX, c.X);
    EXPECT_EQ(parsed.Params.SubPixelY, c.Y);
    EXPECT_EQ(parsed.Params.Alignment, c.Alignment);
    EXPECT_EQ(parsed.Params.LineSpacing, c.Spacing);
    EXPECT_EQ(parsed.Lines, c.Lines);
  }
}

// One quote is stripped from each end only when the field has at least two characters. CRLF and
// LFCR each count as one break, while "\n\n" makes an empty line.
TEST(TextNames, TextFieldLines) {
  struct TCase {
    std::string Field;
    TLines Lines;
  };
  const TCase kCases[] = {
      {"\"\"", {}},
      {"", {}},
      {"\"", {"\""}},  // one character keeps its quote
      {"\"a\"", {"a"}},
      {"\"a\r\nb\"", {"a", "b"}},
      {"\"a\n\rb\"", {"a", "b"}},
      {"\"a\rb\nc\"", {"a", "b", "c"}},
      {"\"a\n\nb\"", {"a", "", "b"}},
      {"\"a\r\n\"", {"a", ""}},
      {"\"x:\"y\"", {"x:\"y"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(SplitTextField(c.Field), c.Lines);
  }
}

// The key keeps only family, style words and the quoted encoded text, so scale 3.5 is dropped.
TEST(TextNames, VectorTextKey) {
  TTextParams params;
  params.Style = kStyleBold;
  params.Scale = 3.5;
  std::string name = MakeTextPictureName(params, EncodeCaseRuns(TLines{"Hello"}));
  EXPECT_EQ(MakeVectorTextKey(name), "VectTxt2: Arial:Bold:\"<H>ello\"");
  // Colons in the text stay; the settings between font and text do not count.
  params.Style = kStyleItalic | kStyleBold;
  params.Alignment = 0;
  params.LineSpacing = 50;
  name = MakeTextPictureName(params, EncodeCaseRuns(TLines{"Time: 10:30", "B"}));
  std::string key = MakeVectorTextKey(name);
  EXPECT_EQ(key, "VectTxt2: Arial:Bold,Italic:\"<T>ime: 10:30\r\n<B>\"");
  // Unlike ParseTextPictureName, this returns decoded lines.
  TVectorTextKeyParts parts = ParseVectorTextKey(key);
  EXPECT_EQ(parts.Family, "Arial");
  EXPECT_EQ(parts.Style, kStyleBold | kStyleItalic);
  EXPECT_EQ(parts.Lines, (TLines{"Time: 10:30", "B"}));
}

}  // namespace
}  // namespace viv
