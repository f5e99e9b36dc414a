/*
 * Checks how TPlayerCommandLine reads a token list, whose first item is the program path, into
 * switches, switch values and a positional show name. It also checks how ChooseShowFile turns that
 * reading into a file to open and a package flag. Each table-driven test builds a fresh
 * TPlayerCommandLine from one token vector and compares its accessors with the expected row, with
 * SCOPED_TRACE naming the failing row. ChooseShowFile depends on the process-wide player path set
 * by SetPlayerFilePath, which must be set before its cases run.
 */
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include "base/player_path.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

// One row: the tokens, the slide StartSlide must report (nullopt unless the value is a whole
// number of at least 1), whether TimeGiven reports -time, and the expected StartTime.
struct TStartCase {
  std::vector<std::string> Tokens;
  std::optional<int32_t> Slide;
  bool TimeGiven;
  int64_t Time;
};

TEST(PlayerCommandLine, StartSlideAndTime) {
  // A valid -slide wins over -time and leaves TimeGiven false, while an invalid one lets -time
  // through. The expected StartTime is one less than the value given, so "2000" gives 1999. A bad
  // or missing -time value still sets TimeGiven, with time 0.
  const TStartCase cases[] = {
      {{"p", "-slide", "3"}, 3, false, 0},
      {{"p", "-Slide", "3"}, std::nullopt, false, 0},  // switch names are case-sensitive
      {{"p", "-slide", "1"}, 1, false, 0},
      {{"p", "-slide", "x"}, std::nullopt, false, 0},
      {{"p", "-slide", "0"}, std::nullopt, false, 0},
      {{"p", "-slide", "-2"}, std::nullopt, false, 0},
      {{"p", "-time", "2000", "-slide", "3"}, 3, false, 0},
      {{"p", "-time", "2000"}, std::nullopt, true, 1999},
      {{"p", "-time", "x"}, std::nullopt, true, 0},
      {{"p", "-time"}, std::nullopt, true, 0},
      {{"p", "-slide", "x", "-time", "5000"}, std::nullopt, true, 4999},
  };
  for (const auto& c : cases) {
    TPlayerCommandLine commandLine(c.Tokens);
    // The trace shows the first switch and the last token; with only the program path it is empty.
    SCOPED_TRACE(c.Tokens.size() > 1 ? c.Tokens[1] + " " + c.Tokens.back() : "");
    EXPECT_EQ(commandLine.StartSlide(), c.Slide);
    EXPECT_EQ(commandLine.TimeGiven(), c.TimeGiven);
    EXPECT_EQ(commandLine.StartTime(), c.Time);
  }
}

TEST(PlayerCommandLine, RawTokensAndValues) {
  // The handle comes from the trailing 12345 although -filelog and /S stand between it and
  // -startup.
  TPlayerCommandLine line({"/opt/p", "-startup", "-filelog", "/S", "12345"});
  EXPECT_TRUE(line.StartupMode());
  EXPECT_TRUE(line.ScreenSaverRunToken());
  EXPECT_TRUE(line.Has("filelog"));
  EXPECT_EQ(line.StartupWindowHandle(), 12345);
  // Items after a switch belong to it, so there is no show named without one.
  EXPECT_EQ(line.PositionalShow(), std::nullopt);

  TPlayerCommandLine plain({"/opt/p", "show.vxshow", "-startup"});
  EXPECT_EQ(plain.PositionalShow(), "show.vxshow");
  EXPECT_EQ(plain.StartupWindowHandle(), std::nullopt);  // "-startup" is no number
  // "/s2" and "-startupx" match nothing: tokens are compared whole, not by prefix.
  EXPECT_FALSE(TPlayerCommandLine({"/opt/p", "/s2"}).ScreenSaverRunToken());
  EXPECT_FALSE(TPlayerCommandLine({"/opt/p", "-startupx"}).StartupMode());
}

// The whole value must be an integer; a suffix, a prefix, a decimal point or a missing value gives
// nullopt.
TEST(PlayerCommandLine, DisplayNumberIsTheWholeValue) {
  const struct {
    std::vector<std::string> Tokens;
    std::optional<int64_t> Display;
  } cases[] = {
      {{"p", "-display", "2"}, 2},
      {{"p", "-display", "2x"}, std::nullopt},
      {{"p", "-display", "x2"}, std::nullopt},
      {{"p", "-display", "1.5"}, std::nullopt},
      {{"p", "-display"}, std::nullopt},
      {{"p"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tokens.size() > 2 ? c.Tokens[2] : "none");
    EXPECT_EQ(TPlayerCommandLine(c.Tokens).DisplayNumber(), c.Display);
  }
}

// How a desktop starts a screen saver: the tokens name no show to play.
TEST(PlayerCommandLine, ScreenSaverTokensNameNoShow) {
  // Each token, in either case and with a ":number" suffix for /c and /p, names no show, even when
  // a bare number follows it.
  for (const char* token : {"/s", "/S", "/c", "/C", "/p", "/P", "/c:1234", "/p:77"}) {
    SCOPED_TRACE(token);
    EXPECT_EQ(TPlayerCommandLine({"/opt/p", token}).PositionalShow(), std::nullopt);
    EXPECT_EQ(TPlayerCommandLine({"/opt/p", token, "1234"}).PositionalShow(), std::nullopt);
  }
  // "/cx" is no screen-saver token, so it stands as a show name, like an absolute path does.
  EXPECT_EQ(TPlayerCommandLine({"/opt/p", "/cx"}).PositionalShow(), "/cx");
  EXPECT_EQ(TPlayerCommandLine({"/opt/p", "/shows/a.vxshow"}).PositionalShow(),
            "/shows/a.vxshow");
}

TEST(ChooseShowFile, SwitchesAndRelativeNames) {
  // Relative switch values resolve against this file's folder, /shows/player/bin; with no switch
  // the player file itself is chosen.
  SetPlayerFilePath("/shows/player/bin/vivviewer");
  struct TCase {
    std::vector<std::string> Tokens;
    std::string File;
    bool Package;
  };
  // "-exename" keeps package mode, "-filename" clears it and wins over a later "-exename". Every
  // backslash becomes a separator and a drive prefix is dropped. For example, "..\\..\\a.exe"
  // climbs from /shows/player/bin twice to /shows/a.exe. A positional .vxshow is a package, a
  // positional .VIV is not.
  const TCase cases[] = {
      {{"vivviewer"}, "/shows/player/bin/vivviewer", true},
      {{"vivviewer", "-exename", "a.vxshow"}, "/shows/player/bin/a.vxshow", true},
      {{"vivviewer", "-exename", "..\\..\\a.exe"}, "/shows/a.exe", true},
      {{"vivviewer", "-exename", "../x/a.exe"}, "/shows/player/x/a.exe", true},
      {{"vivviewer", "-exename", "/abs/a.exe"}, "/abs/a.exe", true},
      // Every "\" of a switch value is a separator, not only those of "..\".
      {{"vivviewer", "-exename", "..\\..\\x\\y.vxshow"}, "/shows/x/y.vxshow", true},
      {{"vivviewer", "-filename", "..\\..\\x\\y.viv"}, "/shows/x/y.viv", false},
      {{"vivviewer", "-exename", "sub\\a.vxshow"}, "/shows/player/bin/sub/a.vxshow", true},
      {{"vivviewer", "-filename", "..\\sub/p.viv"}, "/shows/player/sub/p.viv", false},
      {{"vivviewer", "-exename", "C:\\Shows\\a.exe"}, "/Shows/a.exe", true},
      {{"vivviewer", "-filename", "p.viv", "-exename", "a.exe"}, "/shows/player/bin/p.viv", false},
      {{"vivviewer", "/abs/show.vxshow"}, "/abs/show.vxshow", true},
      {{"vivviewer", "/abs/Project.VIV"}, "/abs/Project.VIV", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tokens.back());
    TShowChoice choice = ChooseShowFile(TPlayerCommandLine(c.Tokens));
    EXPECT_EQ(choice.FileName, c.File);
    EXPECT_EQ(choice.PackageMode, c.Package);
  }
}

}  // namespace
}  // namespace viv
