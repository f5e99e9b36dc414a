// Theme files and button picture names.
#include <gtest/gtest.h>

#include "project/ini_tree.h"
#include "text/buttons/button_picture_name.h"
#include "text/buttons/button_theme.h"

namespace viv {
namespace {

// Any load failure is reported as a test failure before the theme is read; an empty text gives a
// theme with no sections, which the Defaults cases use.
TButtonTheme ThemeOf(std::string_view text) {
  TIniFile file;
  EXPECT_TRUE(file.LoadFromText(text));
  return ReadButtonTheme(file);
}

// A value is a picture name and then up to four integers, split at commas. Fields past the fourth
// are ignored, and a missing, unparsable or out-of-range number reads as 0 (99999999999 becomes
// 0).
TEST(ButtonTheme, PieceValues) {
  struct TCase {
    std::string_view Value;
    TBtnIniString Expected;
  };
  const TCase kCases[] = {
      {"n.png,1,2,30,40", {"n.png", 1, 2, 30, 40}},
      {"n.png, 1, 2,30,40", {"n.png", 1, 2, 30, 40}},  // blanks before a number are allowed
      {"n.png,1,x,30", {"n.png", 1, 0, 30, 0}},        // unparsable and missing: 0
      {"n.png,-5,2,99999999999,4,77", {"n.png", -5, 2, 0, 4}},
      {" a b.png ,1,1,1,1", {" a b.png ", 1, 1, 1, 1}},  // the name as written
      {"", {"", 0, 0, 0, 0}},
      {",7", {"", 7, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(ParseBtnIniString(c.Value), c.Expected);
  }
}

// The expected template size, 120 x 40, equals the largest right and bottom edges among the normal
// state's pieces. The lower-case "clickstate" and "left" show that sections and keys match
// regardless of case.
TEST(ButtonTheme, EveryKey) {
  TButtonTheme theme = ThemeOf(
      "[NormalState]\nLeftTop=n.png,0,0,10,8\nTop=n.png,10,0,11,8\nRightTop=n.png,110,0,120,8\n"
      "Right=n.png,110,8,120,32\nRightBottom=n.png,110,32,120,40\nBottom=n.png,10,32,11,40\n"
      "LeftBottom=n.png,0,32,10,40\nLeft=n.png,0,8,10,32\nCenter=n.png,10,8,11,32\n"
      "[HoverState]\nCenter=h.png,12,8,13,32\n"
      "[clickstate]\nleft=c.png,0,8,9,32\n"
      "[TextParams]\nColor=255,128,0\nBtnOffset=12.5\nBtnMinWidth=80\nFiltering=bilinear\n");
  EXPECT_EQ(theme.TemplateWidth(), 120);
  EXPECT_EQ(theme.TemplateHeight(), 40);
  EXPECT_EQ(theme.Piece(0, TButtonPiece::LeftTop), (TBtnIniString{"n.png", 0, 0, 10, 8}));
  EXPECT_EQ(theme.Piece(0, TButtonPiece::Center), (TBtnIniString{"n.png", 10, 8, 11, 32}));
  EXPECT_EQ(theme.Piece(1, TButtonPiece::Center), (TBtnIniString{"h.png", 12, 8, 13, 32}));
  // A piece that its state's section leaves out reads as an empty value.
  EXPECT_EQ(theme.Piece(1, TButtonPiece::Top), TBtnIniString{});
  EXPECT_EQ(theme.Piece(2, TButtonPiece::Left), (TBtnIniString{"c.png", 0, 8, 9, 32}));
  // The caption colour gets opaque alpha: 255,128,0 becomes 0xFFFF8000.
  EXPECT_EQ(theme.CaptionColour, 0xFFFF8000u);
  EXPECT_FLOAT_EQ(theme.CaptionOffset, 12.5f);
  EXPECT_FLOAT_EQ(theme.MinWidth, 80);
  EXPECT_EQ(theme.Filtering, TFiltering::Bilinear);
}

// Without usable TextParams, the caption is opaque black, offset and minimum width are 0, and
// filtering is Default. An unknown filtering name ("Smooth") also falls back to Default.
TEST(ButtonTheme, Defaults) {
  struct TCase {
    std::string_view Text;
    uint32_t Colour;
    float Offset, MinWidth;
    TFiltering Filtering;
  };
  const TCase kCases[] = {
      {"", 0xFF000000, 0, 0, TFiltering::Default},
      {"[TextParams]\nFiltering=NEAREST\n", 0xFF000000, 0, 0, TFiltering::Nearest},
      {"[TextParams]\nFiltering=Smooth\nColor=#102030\n", 0xFF102030, 0, 0, TFiltering::Default},
      {"[TextParams]\nBtnOffset=x\nBtnMinWidth=1e300\n", 0xFF000000, 0, 3.4028235e38f,
       TFiltering::Default},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    TButtonTheme theme = ThemeOf(c.Text);
    EXPECT_EQ(theme.CaptionColour, c.Colour);
    EXPECT_FLOAT_EQ(theme.CaptionOffset, c.Offset);
    EXPECT_FLOAT_EQ(theme.MinWidth, c.MinWidth);
    EXPECT_EQ(theme.Filtering, c.Filtering);
    EXPECT_EQ(theme.TemplateWidth(), 0);
  }
}

// The theme comes first after "Button: ", then the five numbers in order, joined by colons. An
// empty theme still keeps its colon.
TEST(ButtonPictureName, Written) {
  EXPECT_EQ(MakeButtonPictureName({"aqua", 1, 300, -90, 20, -5}), "Button: aqua:1:300:-90:20:-5");
  EXPECT_EQ(MakeButtonPictureName({"", 0, 0, 0, 0, 0}), "Button: :0:0:0:0:0");
}

TEST(ButtonPictureName, Read) {
  struct TCase {
    std::string_view Name;
    TButtonPictureParams Expected;
  };
  // Missing fields read as 0, and so do fields that are not whole integers ("4 0", "1.5") or that
  // overflow. Fields past the sixth are ignored, and a name shorter than the prefix yields all
  // defaults.
  const TCase kCases[] = {
      {"Button: aqua:1:300:-90:20:-5", {"aqua", 1, 300, -90, 20, -5}},
      {"Button: glass:2:40", {"glass", 2, 40, 0, 0, 0}},
      {"Button: glass:x:4 0:9:1.5:", {"glass", 0, 0, 9, 0, 0}},
      {"Button: a:0:1:2:3:4:5:6", {"a", 0, 1, 2, 3, 4}},
      {"Button: a:0:99999999999", {"a", 0, 0, 0, 0, 0}},
      {"Button: ", {"", 0, 0, 0, 0, 0}},
      {"Butt", {"", 0, 0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ParseButtonPictureName(c.Name), c.Expected);
  }
}

}  // namespace
}  // namespace viv
