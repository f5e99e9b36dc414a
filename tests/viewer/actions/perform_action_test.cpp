/*
 * Tests of PerformAction against a recording host that shares the fixture's action state.
 * Navigation kinds reach the host's Navigate unchanged and PerformAction returns the host's
 * answer. Actions are refused while a dialog is open, without a viewer, or when they are not the
 * main window's. Exit requests run through the host's close, engine-sourced actions do not nest,
 * and web, mail and program actions start external scripts whose results are checked through the
 * files they leave.
 */
#include "viewer/actions/perform_action.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/scratch_folder.h"
#include "viewer/actions/action_test_support.h"

namespace viv {
namespace {

using test::TRecordingHost;

class PerformActionTest : public ::testing::Test {
 protected:
  // Message boxes go to stderr so the refusal tests can capture their text.
  void SetUp() override {
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    // Programs named without a folder are looked for in the show folder, here the scratch folder.
    fState.ShowFolder = fFolder.Path();
  }
  // Clears the opener set by the web and mail test so no later test runs its recorder script.
  void TearDown() override { SetShellOpener({}); }

  std::string Path(std::string_view name) const { return fFolder / name; }

  test::TScratchFolder fFolder;
  TActionState fState;
  // Declared after fState, so the host's reference is bound to a state that is already
  // constructed.
  TRecordingHost fHost{fState};
};

TEST_F(PerformActionTest, NavigationGoesToTheHost) {
  for (TVivActionInfo action :
       {TVivActionInfo{TActionKind::PrevSlide, 0, ""},
        TVivActionInfo{TActionKind::NextSlide, 0, ""}, TVivActionInfo{TActionKind::Help, 0, ""},
        TVivActionInfo{TActionKind::Pause, 0, ""}, TVivActionInfo{TActionKind::Print, 0, ""},
        TVivActionInfo{TActionKind::GotoSlide, -1, "intro"},
        TVivActionInfo{TActionKind::Stop, 0, ""},
        TVivActionInfo{TActionKind::GotoPosition, 4200, ""}}) {
    // Each action is tried with the host answering both ways; it must reach Navigate exactly once
    // and unchanged.
    for (bool handled : {true, false}) {
      fHost.Navigations.clear();
      fHost.NavigationHandled = handled;
      EXPECT_EQ(PerformAction(fState, fHost, action), handled);
      EXPECT_EQ(fHost.Navigations, std::vector<TVivActionInfo>{action});
    }
  }
}

TEST_F(PerformActionTest, IgnoredActions) {
  const TVivActionInfo next{TActionKind::NextSlide, 0, ""};
  // An open dialog holds back every action, Exit included.
  fState.OpenDialogs = 1;
  EXPECT_FALSE(PerformAction(fState, fHost, next));
  EXPECT_FALSE(PerformAction(fState, fHost, {TActionKind::Exit, 0, ""}));
  fState.OpenDialogs = 0;
  fHost.Viewer = false;
  EXPECT_FALSE(PerformAction(fState, fHost, next));
  fHost.Viewer = true;
  // Not the main window's.
  for (TActionKind kind : {TActionKind::None, TActionKind::OpenDialog, TActionKind::SaveSlide,
                           TActionKind::ChangePrinter})
    EXPECT_FALSE(PerformAction(fState, fHost, {kind, 0, "x"}));
  // None of the refused actions reached the host or started a close.
  EXPECT_TRUE(fHost.Navigations.empty());
  EXPECT_EQ(fHost.Closes, 0);
  EXPECT_FALSE(fState.ClosingByRequest);
}

TEST_F(PerformActionTest, ExitAndCloseDialog) {
  // Without a show the close request ends at once and leaves the flags seen.
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::Exit, 0, ""}));
  EXPECT_TRUE(fState.ClosingByRequest);
  EXPECT_EQ(fHost.Closes, 1);
  EXPECT_EQ(fHost.ExitCode, 0);

  // Cleared first so the check below proves CloseDialog sets the flag itself; unlike Exit it
  // leaves exit code 1.
  fState.ClosingByRequest = false;
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::CloseDialog, 0, ""}));
  EXPECT_TRUE(fState.ClosingByRequest);
  EXPECT_EQ(fHost.Closes, 2);
  EXPECT_EQ(fHost.ExitCode, 1);
}

// A host whose navigation performs another action, as an engine report that
// arrives while one is being performed.
class TNestingHost : public TRecordingHost {
 public:
  // Keeps its own reference because the base class's fState is private.
  TNestingHost(TActionState& state, TActionSource nested)
      : TRecordingHost(state), fState(state), fNested(nested) {}
  // The base records the navigation before the nested action is tried, so the recorded order is
  // outer first.
  bool Navigate(const TVivActionInfo& action) override {
    bool handled = TRecordingHost::Navigate(action);
    if (action.ActionKind == TActionKind::NextSlide)
      NestedResult = PerformAction(fState, *this, {TActionKind::Pause, 0, ""}, fNested);
    return handled;
  }
  std::optional<bool> NestedResult;

 private:
  TActionState& fState;
  TActionSource fNested;
};

// An engine Pause arriving during an engine NextSlide returns false and never navigates, and
// InAction is cleared afterwards.
TEST_F(PerformActionTest, EngineActionsDoNotNest) {
  TNestingHost engine(fState, TActionSource::Engine);
  EXPECT_TRUE(
      PerformAction(fState, engine, {TActionKind::NextSlide, 0, ""}, TActionSource::Engine));
  EXPECT_EQ(engine.NestedResult, false);
  EXPECT_EQ(engine.Navigations.size(), 1u);
  EXPECT_FALSE(fState.InAction);
  // Once done, the next engine action is performed.
  EXPECT_TRUE(PerformAction(fState, engine, {TActionKind::Pause, 0, ""}, TActionSource::Engine));

  // Actions of the window itself are not held back.
  TNestingHost window(fState, TActionSource::Window);
  // The nested action comes from the window, so it is performed: two navigations in all.
  EXPECT_TRUE(
      PerformAction(fState, window, {TActionKind::NextSlide, 0, ""}, TActionSource::Engine));
  EXPECT_EQ(window.NestedResult, true);
  EXPECT_EQ(window.Navigations.size(), 2u);
}

TEST_F(PerformActionTest, WebSiteAndEmailGoToTheOpener) {
  struct TCase {
    TActionKind Kind;
    const char* Text;
    const char* Opened;
  };
  const TCase cases[] = {
      {TActionKind::OpenWebSite, "www.example.com/a,b", "http://www.example.com/a,b\n"},
      {TActionKind::OpenWebSite, "https://example.com", "https://example.com\n"},
      {TActionKind::WriteEmail, "me@example.com,you@example.com",
       "mailto:me@example.com,you@example.com\n"},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string out = Path("opened" + std::to_string(i));
    // Each case has its own script and output file, so no case reads an earlier case's file.
    SetShellOpener(test::WriteRecorder(Path("opener" + std::to_string(i++)), out));
    EXPECT_TRUE(PerformAction(fState, fHost, {c.Kind, 0, c.Text}));
    ASSERT_TRUE(test::WaitForFile(out));
    EXPECT_EQ(test::ReadText(out), c.Opened);
  }
}

TEST_F(PerformActionTest, ProgramsStartFromTheShowFolder) {
  // A program beside the show, named without a folder.
  test::WriteExecutable(Path("mark.sh"), "#!/bin/sh\n: > \"$1\"\n");
  std::string marker = Path("marked");
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::RunApp, 0, "mark.sh " + marker}));
  EXPECT_TRUE(test::WaitForFile(marker));
  EXPECT_EQ(fHost.Closes, 0);

  // Run and exit closes the window and queues the program for the end of
  // the player, where it starts from the show folder too.
  std::string second = Path("second");
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::RunAppAndExit, 0, "mark.sh " + second}));
  // The window leaves topmost before the close request.
  EXPECT_EQ(fHost.Events, (std::vector<std::string>{"start", "close"}));
  EXPECT_FALSE(fState.ClosingByRequest);
  EXPECT_EQ(RunAtExitPrograms().RunAll(), 1);
  EXPECT_TRUE(test::WaitForFile(second));
}

TEST_F(PerformActionTest, RunAndExitQueuesNothingProhibited) {
  testing::internal::CaptureStderr();
  // The whole command line is refused: the window still closes, and nothing is queued for the end.
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::RunAppAndExit, 0, "ls, /bin/sh -c x"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            ": Command line contains prohibited command and will not be performed.\n");
  EXPECT_EQ(fHost.Closes, 1);
  EXPECT_EQ(RunAtExitPrograms().RunAll(), 0);
}

TEST_F(PerformActionTest, ProhibitedProgramsAreRefused) {
  testing::internal::CaptureStderr();
  // The refusal is still reported as a performed action.
  EXPECT_TRUE(PerformAction(fState, fHost, {TActionKind::RunApp, 0, "cmd /c del *.*"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            ": Command line contains prohibited command and will not be performed.\n");
}

}  // namespace
}  // namespace viv
