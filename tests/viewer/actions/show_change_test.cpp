/*
 * Tests for switching between shows. Start requests are parsed and built, exit options are read
 * from a project, the current show is recorded, and the close decision is made between the exit
 * program and the return stack. Other shows are located and checked. The ShowChangeTest fixture
 * drives PerformAction, ShowPositionReported and CloseQuery against a TRecordingHost, which
 * records opens, closes, ends and pause requests. It also points TMPDIR and XDG_RUNTIME_DIR at a
 * scratch folder holding shows a and b, both version 5.7.
 */
#include "viewer/actions/show_change.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "container/show_locator.h"
#include "project/ini_tree.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "viewer/actions/action_test_support.h"
#include "viewer/actions/perform_action.h"

namespace viv {
namespace {

using test::TRecordingHost;
using test::WriteShow;

// The second field is always 0 in these tests; only the kind and the text vary.
TVivActionInfo Action(TActionKind kind, std::string text = {}) {
  return {kind, 0, std::move(text)};
}

// The project text is parsed straight into a reference-counted TIniFile, without any file on disk.
TRef<TIniFile> Project(std::string_view text) {
  auto project = MakeRef<TIniFile>();
  project->LoadFromText(text);
  return project;
}

// "-slide n" gives n with the flag false. "-time ms" gives ms minus one with the flag true, so
// 5000 becomes 4999, while 0 stays 0. When both are present, "-slide" wins. A value that is not a
// number gives 0, and a line starting with an option has an empty file.
TEST(ShowRequestTest, ReadsFileAndStart) {
  struct TCase {
    const char* CommandLine;
    TShowRequest Request;
  };
  const TCase cases[] = {
      {"\"C:\\My Shows\\b.exe\" -slide 3", {"C:\\My Shows\\b.exe", false, 3}},
      {"b.vxshow -time 5000", {"b.vxshow", true, 4999}},
      {"b -slide 2 -time 100", {"b", false, 2}},
      {"b -slide x", {"b", false, 0}},
      {"b -time 0", {"b", true, 0}},
      {"-slide 3", {"", false, 3}},
      {"", {"", false, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseShowRequest(c.CommandLine), c.Request) << c.CommandLine;
}

// The path with blanks is quoted, so parsing the line gives back the same file and slide.
TEST(ShowRequestTest, ReturnCommandLineBringsTheSlideBack) {
  std::string line = ReturnCommandLine("/home/u/My Shows/a.vxshow", 4);
  EXPECT_EQ(line, "\"/home/u/My Shows/a.vxshow\" -slide 4");
  EXPECT_EQ(ParseShowRequest(line), (TShowRequest{"/home/u/My Shows/a.vxshow", false, 4}));
}

// With no keys set, the exit program is off, it may run only at the last slide, and the show does
// not close at its end. "Close" sets CloseAtEnd, while "stop" does not.
TEST(ShowExitOptionsTest, DefaultsAndValues) {
  TShowExitOptions defaults = ReadShowExitOptions(*Project("[Main]\r\nVivVersion=5.7\r\n"));
  EXPECT_EQ(defaults.Version, "5.7");
  EXPECT_EQ(defaults.RunAppOnExit, 0);
  EXPECT_TRUE(defaults.RunAppOnExitIfLastSlide);
  EXPECT_EQ(defaults.RunAppOnExitText, "");
  EXPECT_EQ(defaults.ExeFileName, "");
  EXPECT_FALSE(defaults.CloseAtEnd);

  TShowExitOptions set = ReadShowExitOptions(
      *Project("[Main]\r\nopt_runapponexit=2\r\nopt_runapponexitiflastslide=0\r\n"
               "opt_runapponexitfn=next.exe -slide 2\r\nopt_exefn=C:\\Build\\Show.exe\r\n"
               "opt_repeat=Close\r\n"));
  EXPECT_EQ(set.RunAppOnExit, 2);
  EXPECT_FALSE(set.RunAppOnExitIfLastSlide);
  EXPECT_EQ(set.RunAppOnExitText, "next.exe -slide 2");
  EXPECT_EQ(set.ExeFileName, "C:\\Build\\Show.exe");
  EXPECT_TRUE(set.CloseAtEnd);
  EXPECT_FALSE(ReadShowExitOptions(*Project("[Main]\r\nopt_repeat=stop\r\n")).CloseAtEnd);
}

// A packaged show is its own current file, and its folder is the file's parent.
TEST(ShowOpenedTest, CurrentShowFileAndFolder) {
  TActionState state;
  NoteShowOpened(state, "/srv/shows/a.vxshow", true,
                 *Project("[Main]\r\nopt_exefn=C:\\Build\\Show.exe\r\n"));
  EXPECT_TRUE(state.ShowLoaded);
  EXPECT_EQ(state.CurrentShowFile, "/srv/shows/a.vxshow");
  EXPECT_EQ(state.ShowFolder, "/srv/shows");

  // A previewed project stands for the player it is built into.
  NoteShowOpened(state, "/work/p/Project.viv", false,
                 *Project("[Main]\r\nopt_exefn=C:\\Build\\Show.exe\r\n"));
  // A previewed project with opt_exefn takes the player's name as its current file. Its folder is
  // that Windows path, made "/"-separated without the drive.
  EXPECT_EQ(state.CurrentShowFile, "C:\\Build\\Show.exe");
  EXPECT_EQ(state.ShowFolder, "/Build");
  // The player name is matched ignoring letter case and maps back to the project.
  // SetReplacePair({}) clears that pair so the next open starts fresh.
  EXPECT_EQ(ReplacedProject("c:\\build\\show.EXE"), "/work/p/Project.viv");
  SetReplacePair({});

  NoteShowOpened(state, "/work/p/Project.viv", false, *Project("[Main]\r\n"));
  EXPECT_EQ(state.CurrentShowFile, "/work/p/Project.viv");
  EXPECT_EQ(state.ShowFolder, "/work/p");
}

// Closing does nothing unless it was requested. An exit program runs when the end is reached or
// the show does not require the last slide, and mode is 1, 2 or 3 with text: mode 2 runs a
// presentation, and modes 1 and 3 run an app. Otherwise a non-empty run stack returns to its last
// entry, with FromRunStack set.
TEST(CloseActionTest, WhatClosingPerforms) {
  struct TCase {
    bool Requested;
    bool EndReached;
    bool IfLastSlide;
    int32_t Mode;
    const char* Text;
    std::vector<std::string> Stack;
    TActionKind Kind;
    const char* ActionText;
    bool FromStack;
  };
  const TActionKind None = TActionKind::None, Run = TActionKind::RunApp,
                    Show = TActionKind::RunPresentation;
  const TCase cases[] = {
      // The window's close button neither runs the exit program nor returns.
      {false, true, true, 1, "prog", {}, None, "", false},
      {false, true, false, 2, "next.exe", {"\"a\" -slide 2"}, None, "", false},
      // An exit before the end runs the exit program only when the show allows it.
      {true, false, true, 1, "prog", {}, None, "", false},
      {true, false, false, 1, "prog", {}, Run, "prog", false},
      {true, true, true, 1, "prog", {}, Run, "prog", false},
      {true, true, true, 3, "prog", {}, Run, "prog", false},
      {true, true, true, 2, "next.exe", {}, Show, "next.exe", false},
      // The exit program comes before the return.
      {true, true, true, 2, "next.exe", {"\"a\" -slide 2"}, Show, "next.exe", false},
      {true, true, true, 0, "prog", {}, None, "", false},
      {true, true, true, -1, "prog", {}, None, "", false},
      {true, true, true, 1, "", {"\"a\" -slide 2"}, Show, "\"a\" -slide 2", true},
      {true, false, true, 1, "prog", {"\"a\" -slide 2"}, Show, "\"a\" -slide 2", true},
      {true, true, true, 0, "", {"\"a\" -slide 2", "\"b\" -slide 5"}, Show, "\"b\" -slide 5", true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    TActionState state;
    state.ShowLoaded = true;
    state.ClosingByRequest = c.Requested;
    state.EndReached = c.EndReached;
    state.Show.RunAppOnExitIfLastSlide = c.IfLastSlide;
    state.Show.RunAppOnExit = c.Mode;
    state.Show.RunAppOnExitText = c.Text;
    // Entries are pushed in order, so the last line in Stack is the top that a return uses.
    for (const std::string& line : c.Stack) state.RunStack.push_back({line});
    TCloseAction close = CloseAction(state);
    EXPECT_EQ(close.Action.ActionKind, c.Kind) << "case " << i;
    EXPECT_EQ(close.Action.Text, c.ActionText) << "case " << i;
    EXPECT_EQ(close.FromRunStack, c.FromStack) << "case " << i;
  }
}

class ShowChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages go to stderr, where the refusal tests read them as "Slideshow Error:" lines.
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    // Anything placed in the temporary or runtime folder lands in the scratch folder.
    setenv("TMPDIR", fFolder.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", fFolder.Path().c_str(), 1);
    fShowA = WriteShow(Path("shows/a.vxshow"), "5.7");
    fShowB = WriteShow(Path("shows/b.vxshow"), "5.7");
  }
  // A replace pair left by a preview test would otherwise remap show names in the next test.
  void TearDown() override { SetReplacePair({}); }

  std::string Path(std::string_view name) const { return fFolder / name; }

  // Plays show A as the main window would after start-up.
  void PlayA(std::string_view mainKeys = {}) {
    if (!mainKeys.empty()) WriteShow(fShowA, "5.7", mainKeys);
    ASSERT_TRUE(fHost.OpenShowFile(fShowA, true, false, 0, true));
    fHost.Opens.clear();
  }

  test::TScratchFolder fFolder;
  std::string fShowA, fShowB;
  TActionState fState;
  TRecordingHost fHost{fState};
};

// Relative names are looked for beside the player named by opt_exefn first, then in the shows
// folder. Either "/" or "\" may separate folders, and names match ignoring letter case. A ".exe"
// name finds the ".vxshow" with the same stem. An existing full path comes back unchanged, and a
// name found nowhere comes back as given.
TEST_F(ShowChangeTest, OtherShowFileLooksBesideTheShows) {
  WriteShow(Path("shows/sub/c.vxshow"), "5.7");
  WriteShow(Path("shows/Mixed.vxshow"), "5.7");
  WriteShow(Path("shows/d.vxshow"), "5.7");
  WriteShow(Path("build/d.vxshow"), "5.7");
  WriteShow(Path("shows/e.vxshow"), "5.7");
  fState.ShowFolder = Path("shows");
  std::string exe = Path("build/Show.exe");
  // The player path is stored with Windows separators, as a project written on Windows would hold
  // it.
  for (char& c : exe)
    if (c == '/') c = '\\';
  fState.Show.ExeFileName = exe;

  struct TCase {
    std::string Requested;
    std::string File;
  };
  const TCase cases[] = {
      {"b.vxshow", fShowB},
      {"sub/c.vxshow", Path("shows/sub/c.vxshow")},
      {"sub\\c.vxshow", Path("shows/sub/c.vxshow")},
      {"mixed.VXSHOW", Path("shows/Mixed.vxshow")},
      // The folder of the player the project is built into comes first.
      {"d.vxshow", Path("build/d.vxshow")},
      // A Windows player name finds the show file that stands in for it.
      {"e.exe", Path("shows/e.vxshow")},
      {fShowB, fShowB},
      {"missing.vxshow", "missing.vxshow"},
      {Path("none/x.vxshow"), Path("none/x.vxshow")},
  };
  for (const auto& c : cases) EXPECT_EQ(OtherShowFile(fState, c.Requested), c.File) << c.Requested;

  fState.Show.ExeFileName.clear();
  // Without a player name, the shows folder is searched and its own "d.vxshow" is found.
  EXPECT_EQ(OtherShowFile(fState, "d.vxshow"), Path("shows/d.vxshow"));

  // Found from the working folder, the name is kept whole.
  fState.ShowFolder.clear();
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(Path("shows"));
  std::string fromHere = OtherShowFile(fState, "b.vxshow");
  std::filesystem::current_path(previous);
  EXPECT_EQ(fromHere, fShowB);
}

// A problem is a message and the path, joined by "\r": one for a missing file, one for a file that
// is no package, and one for a package whose version differs from the current show's.
TEST_F(ShowChangeTest, ProblemsOfTheOtherShow) {
  fState.Show.Version = "5.7";
  fFolder.Write("shows/plain.vxshow", "no package here");
  WriteShow(Path("shows/old.vxshow"), "5.6");
  struct TCase {
    std::string File;
    std::optional<std::string> Problem;
  };
  const TCase cases[] = {
      {fShowB, std::nullopt},
      {Path("shows/missing.vxshow"), "VivShow File not Found:\r" + Path("shows/missing.vxshow")},
      {Path("shows/plain.vxshow"),
       "Not VivShow Executable File or File Corrupted:\r" + Path("shows/plain.vxshow")},
      {Path("shows/old.vxshow"), "VivShow ExeFile Version Mismatch:\r" + Path("shows/old.vxshow")},
  };
  // The current show's version, 5.7, is what each package is compared against.
  for (const auto& c : cases) EXPECT_EQ(OtherShowProblem(fState, c.File), c.Problem) << c.File;

  // The previewed project is no package and is not probed.
  fState.PreviewMode = true;
  fState.PreviewFile = Path("shows/plain.vxshow");
  // Only the file equal to PreviewFile is exempt, and only while PreviewMode is set.
  EXPECT_EQ(OtherShowProblem(fState, Path("shows/plain.vxshow")), std::nullopt);
}

// A refused show fails the action for both kinds and prints its problem after "Slideshow Error: ",
// with "\r" turned into a line break. The missing show keeps the name as written because the
// search found nothing.
TEST_F(ShowChangeTest, RefusedShowsLeaveTheCurrentOnePlaying) {
  PlayA();
  fFolder.Write("shows/plain.vxshow", "no package here");
  WriteShow(Path("shows/old.vxshow"), "5.6");
  struct TCase {
    std::string Text;
    std::string Message;
  };
  const TCase cases[] = {
      {"missing.vxshow", "Slideshow Error: VivShow File not Found:\nmissing.vxshow\n"},
      {"plain.vxshow", "Slideshow Error: Not VivShow Executable File or File Corrupted:\n" +
                           Path("shows/plain.vxshow") + "\n"},
      {"old.vxshow",
       "Slideshow Error: VivShow ExeFile Version Mismatch:\n" + Path("shows/old.vxshow") + "\n"},
  };
  for (const auto& c : cases) {
    for (TActionKind kind : {TActionKind::RunPresentation, TActionKind::RunPresentationAndReturn}) {
      testing::internal::CaptureStderr();
      EXPECT_FALSE(PerformAction(fState, fHost, Action(kind, c.Text)));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
    }
  }
  EXPECT_TRUE(fHost.Opens.empty());
  EXPECT_EQ(fHost.Closes, 0);
  EXPECT_TRUE(fState.RunStack.empty());
  EXPECT_EQ(fState.CurrentShowFile, fShowA);
}

// Running B with a return pushes A's return line at the current slide. It opens B with the time
// minus one, asks for play because the host was paused, and logs the open.
TEST_F(ShowChangeTest, ReturnsToTheSlideItLeft) {
  PlayA();
  test::TLogCapture log;
  fHost.Slide = 2;
  fHost.PausedState = true;
  ASSERT_TRUE(PerformAction(fState, fHost,
                            Action(TActionKind::RunPresentationAndReturn, "b.vxshow -time 1500")));
  EXPECT_EQ(fHost.Opens, (std::vector<test::TOpenCall>{{fShowB, true, true, 1499}}));
  EXPECT_EQ(fState.RunStack, (std::vector<TRunStackItem>{{"\"" + fShowA + "\" -slide 2"}}));
  EXPECT_EQ(fHost.PauseRequests, std::vector<bool>{false});
  EXPECT_EQ(fState.CurrentShowFile, fShowB);
  EXPECT_TRUE(log.Contains("Open show: " + fShowB));

  // The second show exits: the first one comes back where it was left.
  fHost.Slide = 3;
  ASSERT_TRUE(PerformAction(fState, fHost, Action(TActionKind::Exit)));
  EXPECT_EQ(fHost.Closes, 1);
  EXPECT_EQ(fHost.Ends, 0);
  ASSERT_EQ(fHost.Opens.size(), 2u);
  EXPECT_EQ(fHost.Opens[1], (test::TOpenCall{fShowA, true, false, 2}));
  EXPECT_TRUE(fState.RunStack.empty());
  EXPECT_EQ(fState.CurrentShowFile, fShowA);
  EXPECT_FALSE(fState.ClosingByRequest);

  // Nothing left to return to: the next exit ends the player.
  PerformAction(fState, fHost, Action(TActionKind::Exit));
  EXPECT_EQ(fHost.Ends, 1);
  EXPECT_EQ(fHost.Opens.size(), 2u);
}

// The window's close button ends the player even with a return waiting on the stack.
TEST_F(ShowChangeTest, CloseButtonDoesNotReturn) {
  PlayA();
  ASSERT_TRUE(
      PerformAction(fState, fHost, Action(TActionKind::RunPresentationAndReturn, "b.vxshow")));
  fHost.CloseWindow();
  EXPECT_EQ(fHost.Ends, 1);
  EXPECT_EQ(fHost.Opens.size(), 1u);
}

// A show that fails to load pushes no return line and re-pauses the host, which had been paused,
// and the current window stays open.
TEST_F(ShowChangeTest, ShowThatFailsToLoad) {
  PlayA();
  // A package of the right version whose project has no slides.
  WritePackage(
      Path("shows/empty.vxshow"),
      {{"Project.viv", "", std::string("[Main]\r\nVivVersion=5.7\r\n"), TPackMethod::Stored}},
      {false, 0, "5.7", std::nullopt});
  fHost.PausedState = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(
      PerformAction(fState, fHost, Action(TActionKind::RunPresentationAndReturn, "empty.vxshow")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Slideshow Error: No Slides in Presentation\n");
  EXPECT_TRUE(fState.RunStack.empty());
  EXPECT_EQ(fHost.PauseRequests, std::vector<bool>{true});
  EXPECT_EQ(fHost.Closes, 0);

  // Without a return the player closes.
  testing::internal::CaptureStderr();
  // Without a return to fall back on, the failure closes and ends the player.
  EXPECT_FALSE(PerformAction(fState, fHost, Action(TActionKind::RunPresentation, "empty.vxshow")));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fHost.Closes, 1);
  EXPECT_EQ(fHost.Ends, 1);
}

// The return line names the player, which does not exist yet. Reopening it at slide 3 still works,
// as the replace pair maps it back to the project.
TEST_F(ShowChangeTest, ReturnToAPreviewedProject) {
  std::string exe = Path("build/Show.exe");
  std::string preview = Path("p/Project.viv");
  fFolder.Write("p/Project.viv", test::ProjectText("5.7", "opt_exefn=" + exe + "\r\n"));
  fState.PreviewMode = true;
  fState.PreviewFile = preview;
  ASSERT_TRUE(fHost.OpenShowFile(preview, false, false, 0, true));
  EXPECT_EQ(fState.CurrentShowFile, exe);

  fHost.Slide = 3;
  ASSERT_TRUE(PerformAction(fState, fHost,
                            Action(TActionKind::RunPresentationAndReturn, Path("shows/b.vxshow"))));
  // The player file does not exist yet; the project stands in for it.
  PerformAction(fState, fHost, Action(TActionKind::Exit));
  EXPECT_EQ(fHost.Ends, 0);
  ASSERT_EQ(fHost.Opens.size(), 3u);
  EXPECT_EQ(fHost.Opens[2], (test::TOpenCall{exe, true, false, 3}));
  // The show run from the preview opens with the package flag set, as any package does.
  EXPECT_EQ(fHost.Opens[1].PackageMode, true);

  // The previewed project itself opens without the package checks.
  fHost.Opens.clear();
  // Run directly, the previewed project opens as a project at slide 0.
  ASSERT_TRUE(PerformAction(fState, fHost, Action(TActionKind::RunPresentation, preview)));
  EXPECT_EQ(fHost.Opens, (std::vector<test::TOpenCall>{{preview, false, false, 0}}));
}

// In each case the exit program is mode 2 with "b.vxshow", and B opens only when the close is
// requested or the end is reached, and the last-slide rule allows it. The close button and an
// early exit under that rule end the player instead.
TEST_F(ShowChangeTest, ExitProgramOnlyForRequestedExits) {
  struct TCase {
    const char* Name;
    const char* Keys;
    bool ExitAction;  // else the window's close button
    bool EndOfShow;   // the engine reports the end before
    bool OpensNext;
  };
  const TCase cases[] = {
      {"close button", "opt_repeat=close\r\n", false, false, false},
      {"exit before the end", "opt_repeat=close\r\n", true, false, false},
      {"exit before the end, not only at the last slide",
       "opt_repeat=close\r\nopt_runapponexitiflastslide=0\r\n", true, false, true},
      {"end of a close show", "opt_repeat=close\r\n", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh state and host per case keep closes, ends and opens from adding up across cases.
    TActionState state;
    TRecordingHost host(state);
    std::string keys =
        std::string(c.Keys) + "opt_runapponexit=2\r\nopt_runapponexitfn=b.vxshow\r\n";
    WriteShow(fShowA, "5.7", keys);
    ASSERT_TRUE(host.OpenShowFile(fShowA, true, false, 0, true));
    if (c.EndOfShow) {
      ShowPositionReported(state, host, true);
    } else if (c.ExitAction) {
      PerformAction(state, host, Action(TActionKind::Exit));
    } else {
      host.CloseWindow();
    }
    EXPECT_EQ(host.Closes, 1);
    EXPECT_EQ(host.Ends, c.OpensNext ? 0 : 1);
    EXPECT_EQ(host.Opens.size(), c.OpensNext ? 2u : 1u);
    if (c.OpensNext) {
      EXPECT_EQ(host.Opens[1].FileName, fShowB);
    }
  }
}

// Mode 1 runs the text as a command once the end is reported, and the player still ends.
TEST_F(ShowChangeTest, ExitProgramRuns) {
  std::string marker = Path("ran");
  PlayA("opt_repeat=close\r\nopt_runapponexit=1\r\nopt_runapponexitfn=/usr/bin/touch " + marker +
        "\r\n");
  ShowPositionReported(fState, fHost, true);
  EXPECT_EQ(fHost.Ends, 1);
  EXPECT_TRUE(test::WaitForFile(marker));
}

// An end report closes nothing for a repeating show. For a closing show, a report that the end was
// not reached neither closes nor marks the end.
TEST_F(ShowChangeTest, PositionReportsCloseOnlyAFinishedCloseShow) {
  PlayA("opt_repeat=repeat\r\n");
  ShowPositionReported(fState, fHost, true);
  EXPECT_EQ(fHost.Closes, 0);
  PlayA("opt_repeat=close\r\n");
  ShowPositionReported(fState, fHost, false);
  EXPECT_EQ(fHost.Closes, 0);
  EXPECT_FALSE(fState.EndReached);
}

// CloseQuery allows the close at once when no show is loaded. It refuses while a dialog is open or
// a close is under way, changing nothing. Otherwise a requested close with a return waiting is
// refused, the return show opens, and Closing ends false.
TEST_F(ShowChangeTest, CloseQueryGuards) {
  // Nothing loaded: the player ends at once.
  EXPECT_TRUE(CloseQuery(fState, fHost));
  PlayA();
  fState.ClosingByRequest = true;
  fState.RunStack.push_back({"\"" + fShowB + "\" -slide 1"});
  fState.OpenDialogs = 1;
  EXPECT_FALSE(CloseQuery(fState, fHost));
  fState.OpenDialogs = 0;
  fState.Closing = true;
  EXPECT_FALSE(CloseQuery(fState, fHost));
  // Both left everything as it was.
  EXPECT_TRUE(fState.ClosingByRequest);
  EXPECT_EQ(fState.RunStack.size(), 1u);
  EXPECT_TRUE(fHost.Opens.empty());

  fState.Closing = false;
  EXPECT_FALSE(CloseQuery(fState, fHost));
  EXPECT_FALSE(fState.Closing);
  EXPECT_EQ(fHost.Opens.size(), 1u);
}

}  // namespace
}  // namespace viv
