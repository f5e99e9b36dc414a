/*
 * Checks ExpandTextMacros and NeedsPictureMetadata against fixed slide, picture and metadata
 * values. Macros are written as <%Name%> and matched in any letter case. Expansion runs in two
 * steps, and a value inserted by one step is not expanded again by the same step. Any line that
 * expands to nothing becomes a single blank.
 */
#include "model/text_macros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viv {
namespace {

// Shared values for every test. The folder holds a blank and the name holds two dots, so the
// file-name macros must split at the last separator and the last dot.
TTextMacroValues Beach() {
  TTextMacroValues values;
  values.SlideIndex = 3;
  values.SlidesCount = 12;
  values.HasMainPicture = true;
  values.MainWidth = 1600;
  values.MainHeight = 1200;
  values.MainFileName = "C:\\Photos\\Trip 2019\\beach.day.jpg";
  values.Metadata.ExifComment = "Sunset";
  values.Metadata.ExifDescription = "At the beach";
  values.Metadata.ExifDateTime = "2019:07:14 18:05:09";
  values.Metadata.Iptc = {{"City", "Nice"}, {"Country", "France"}, {"CaptionWriter", "Ann"}};
  return values;
}

TEST(TextMacros, Expansion) {
  struct TCase {
    std::string Line, Expanded;
  };
  // Unknown names, an unclosed <% and the empty name <%%> stay as written. An IPTC key that is
  // absent gives an empty string. In "<<%SlideIndex%>%>" only the inner pair expands, leaving
  // "<3%>".
  const TCase kCases[] = {
      {"Slide <%SlideIndex%> of <%SlidesCount%>", "Slide 3 of 12"},
      {"<%SLIDEINDEX%>/<%slidescount%>", "3/12"},
      {"<%MainImg.Width%>x<%MAINIMG.HEIGHT%>", "1600x1200"},
      {"<%MainImg.Exif.Comment%>: <%MainImg.Exif.Description%>", "Sunset: At the beach"},
      {"<%MainImg.PathNameExt%>", "C:\\Photos\\Trip 2019\\beach.day.jpg"},
      {"<%MainImg.FileName%>", "beach.day"},
      {"<%MainImg.PathName%>", "C:\\Photos\\Trip 2019\\beach.day"},
      {"<%mainimg.filenameext%>", "beach.day.jpg"},
      {"<%MainImg.FolderPath%>", "C:\\Photos\\Trip 2019\\"},
      {"<%MainImg.FolderName%>", "Trip 2019"},
      {"<%MainImg.Exif.Date%> <%MainImg.Exif.Time%>", "2019-07-14 18:05:09"},
      {"<%MainImg.IPTC.City%>, <%mainimg.iptc.COUNTRY%> (<%MainImg.IPTC.CaptionWriter%>)",
       "Nice, France (Ann)"},
      {"[<%MainImg.IPTC.Headline%>]", "[]"},
      {"<%Unknown%> and <%SlideIndex", "<%Unknown%> and <%SlideIndex"},
      {"<<%SlideIndex%>%>", "<3%>"},
      {"100% of <%SlideIndex%>", "100% of 3"},
      {"<%%>", "<%%>"},
      // An empty result is one blank.
      {"", " "},
      {"<%MainImg.IPTC.Copyright%><%MainImg.IPTC.Source%>", " "},
  };
  const TTextMacroValues values = Beach();
  for (const auto& c : kCases) {
    // Labels any failure with the input line, since every case runs in one loop.
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(ExpandTextMacros(c.Line, values), c.Expanded);
  }
}

// The comment's value is inserted by the first step. The second step then expands the file-name
// macro inside it, but SlideIndex, a first-step macro, stays literal. A macro inside the file name
// stays literal too.
TEST(TextMacros, StepsInTheirOrder) {
  TTextMacroValues values = Beach();
  // A first-step value is searched by the second step, not by the first.
  values.Metadata.ExifComment = "<%MainImg.FileName%> <%SlideIndex%>";
  EXPECT_EQ(ExpandTextMacros("<%MainImg.Exif.Comment%>", values), "beach.day <%SlideIndex%>");
  // Nor is a second-step value searched again.
  values.MainFileName = "C:\\<%MainImg.FileNameExt%>.jpg";
  EXPECT_EQ(ExpandTextMacros("<%MainImg.FileName%>", values), "<%MainImg.FileNameExt%>");
}

// With no main picture, every MainImg macro gives an empty string while the slide macros still
// expand. A line that is empty after this turns into one blank.
TEST(TextMacros, MissingValues) {
  TTextMacroValues values = Beach();
  values.HasMainPicture = false;
  EXPECT_EQ(ExpandTextMacros("<%SlideIndex%>|<%MainImg.Width%>|<%MainImg.FileName%>|"
                             "<%MainImg.Exif.Date%>|<%MainImg.IPTC.City%>",
                             values),
            "3||||");
  EXPECT_EQ(ExpandTextMacros("<%MainImg.FolderPath%><%MainImg.Exif.Comment%>", values), " ");
}

TEST(TextMacros, ExifDateAndTime) {
  struct TCase {
    std::string Stored, Date, Time;
  };
  // Trailing NULs and blanks are dropped before checking. A second of 60 is accepted, but hour 24,
  // month 13, day 32, an all-zero date, wrong separators, a missing time or any extra character
  // makes both Date and Time empty.
  const TCase kCases[] = {
      {"2019:07:14 18:05:09", "2019-07-14", "18:05:09"},
      {std::string("2001:01:31 00:00:00\0\0", 21), "2001-01-31", "00:00:00"},
      {"2001:01:31 00:00:60  ", "2001-01-31", "00:00:60"},
      {"0000:00:00 00:00:00", "", ""},
      {"2019:13:01 10:00:00", "", ""},
      {"2019:07:32 10:00:00", "", ""},
      {"2019:07:14 24:00:00", "", ""},
      {"2019-07-14 18:05:09", "", ""},
      {"2019:07:14", "", ""},
      {"2019:07:14 18:05:09x", "", ""},
      {"", "", ""},
  };
  TTextMacroValues values = Beach();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Stored);
    values.Metadata.ExifDateTime = c.Stored;
    EXPECT_EQ(ExpandTextMacros("<%MainImg.Exif.Date%>/<%MainImg.Exif.Time%>", values),
              c.Date + "/" + c.Time);
  }
}

TEST(TextMacros, FileNameParts) {
  struct TCase {
    std::string FileName;
    std::string Name, PathName, NameExt, FolderPath, FolderName;
  };
  // Backslash and slash both separate folders, and FolderPath keeps the final separator. A dot
  // inside a folder is not an extension, so "images/a.b/c" keeps its whole path as PathName. The
  // drive "C:" counts as a folder name. A bare name has no folder.
  const TCase kCases[] = {
      {"x.jpg", "x", "x", "x.jpg", "", ""},
      {"C:\\x.jpg", "x", "C:\\x", "x.jpg", "C:\\", "C:"},
      {"images/a.b/c", "c", "images/a.b/c", "c", "images/a.b/", "a.b"},
      {"pics\\sub/y.png", "y", "pics\\sub/y", "y.png", "pics\\sub/", "sub"},
      {"", "", "", "", "", ""},
  };
  TTextMacroValues values = Beach();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.FileName);
    values.MainFileName = c.FileName;
    EXPECT_EQ(
        ExpandTextMacros("<%MainImg.FileName%>|<%MainImg.PathName%>|<%MainImg.FileNameExt%>|"
                         "<%MainImg.FolderPath%>|<%MainImg.FolderName%>",
                         values),
        c.Name + "|" + c.PathName + "|" + c.NameExt + "|" + c.FolderPath + "|" + c.FolderName);
  }
}

// Only EXIF and IPTC macros need the picture's metadata read, in any letter
// case, also when the file name brings one into the second step.
TEST(TextMacros, WhichLinesNeedTheMetadata) {
  struct TCase {
    std::vector<std::string> Lines;
    std::string FileName;
    bool Needed;
  };
  // A macro name without its <% %> delimiters asks for nothing. The file name is checked because
  // an EXIF macro inside it reaches the second step.
  const TCase kCases[] = {
      {{"Slide <%SlideIndex%> of <%SlidesCount%>"}, "a.jpg", false},
      {{"<%MainImg.FileName%> <%MainImg.Width%>", "<%MainImg.PathNameExt%>"}, "a.jpg", false},
      {{"plain", "<%MainImg.Exif.Comment%>"}, "a.jpg", true},
      {{"<%mainimg.exif.date%>"}, "a.jpg", true},
      {{"<%MAINIMG.IPTC.CITY%>"}, "a.jpg", true},
      {{"<%MainImg.PathNameExt%>"}, "<%MainImg.Exif.Time%>.jpg", true},
      {{"MainImg.Exif.Comment"}, "a.jpg", false},
  };
  for (const auto& c : kCases) {
    // The last line of each case serves as the failure label.
    SCOPED_TRACE(c.Lines.back());
    EXPECT_EQ(NeedsPictureMetadata(c.Lines, c.FileName), c.Needed);
  }
}

}  // namespace
}  // namespace viv
