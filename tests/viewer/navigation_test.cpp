// The main window's key, mouse and wheel handlers and the navigation actions,
// driven through a host that writes down what it is asked to do.
#include "viewer/input/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/player_path.h"
#include "container/file_accessor.h"
#include "show/viv_source.h"

namespace viv::test {
namespace {

using K = TActionKind;
using TCalls = std::vector<std::string>;

// Four slides [0, 2000], [2000, 4000], [4000, 6000], [6000, 8000] in a show
// that closes at its end; only the third comes in with a 500 ms transition.
constexpr const char* kShow = R"([Main]
opt_repeat=close
object TheEffect:AnEffect
  time=0
  object dissolve:dissolve
    stdidx=2
    checked=1
  end
end
[Times]
opt_slidescount=4
opt_synchpos1=2000
opt_synchpos2=4000
opt_synchpos3=6000
opt_synchpos4=8000
[Slide1]
SlideID=a
[Slide2]
SlideID=b
[Slide3]
SlideID=c
object TheEffect:AnEffect
  ref=dissolve
  time=500
end
[Slide4]
SlideID=d
)";

// Stands in for the main window: each query returns one of the public fields below, and each
// command is appended as text to Calls, so a test checks both the order and the arguments of what
// the handlers asked for.
class TRecordingHost : public TNavigationHost {
 public:
  // Loads the four-slide show, then copies each option of extraMain into its [Main] section,
  // adding it or replacing the one already there. The source and the mapping are built only
  // afterwards, so they see the overridden options.
  explicit TRecordingHost(const std::string& extraMain = {}) {
    auto project = MakeRef<TIniFile>();
    EXPECT_TRUE(project->LoadFromText(kShow));
    // An empty extraMain leaves the show exactly as written.
    if (!extraMain.empty()) {
      auto extra = MakeRef<TIniFile>();
      EXPECT_TRUE(extra->LoadFromText("[Main]\n" + extraMain));
      for (const auto& item : extra->FindSection("Main")->Children())
        project->WriteText("Main", item->Name(), item->Value());
    }
    Source = MakeRef<TVivSource>(NewDiskAccessor("/tmp"), project);
    // Tests that need another mapping replace this one after construction (see MappingOf), so the
    // source keeps the show's timeline.
    Mapping = MakeRef<TInputMappingClass>(*Source);
  }

  // State the handlers read.
  int32_t Dialogs = 0;
  // Starts at 5000 so mouse events are past the first second, which HandleMouse ignores; the 0 and
  // 999 cases show that.
  int64_t SinceCreation = 5000;
  bool Startup = false;
  // When false, InputMapping and Timeline both return null, which is how the tests close the show.
  bool ShowOpen = true;
  bool Running = true;
  bool EngineDialog = false;
  // A pending barrier hold; forward and pause actions then record only ClearBarrierHold and do not
  // move or pause.
  bool Held = false;
  // Current position in milliseconds, which the slide and wheel actions start from.
  int64_t Pos = 0;
  bool IsPaused = false;
  bool Hidden = false;
  TRef<TVivSource> Source;
  TRef<TInputMappingClass> Mapping;

  TCalls Calls;

  int32_t OpenDialogs() const override { return Dialogs; }
  int64_t MillisecondsSinceCreation() const override { return SinceCreation; }
  bool StartupMode() const override { return Startup; }
  TInputMappingClass* InputMapping() override { return ShowOpen ? Mapping.Get() : nullptr; }
  const TSlideTimeline* Timeline() const override {
    return ShowOpen ? &Source->Timeline() : nullptr;
  }
  bool EngineRunning() const override { return Running; }
  bool EngineDialogOpen() const override { return EngineDialog; }
  bool HeldAtBarrier() const override { return Held; }
  void ClearBarrierHold() override { Calls.push_back("ClearBarrierHold"); }
  int64_t Position() const override { return Pos; }
  bool Paused() const override { return IsPaused; }
  bool CursorHidden() const override { return Hidden; }

  // The window's dispatcher hands navigation kinds to PerformNavigation, as
  // the main window's does.
  bool PerformAction(const TVivActionInfo& action) override {
    // Records "Perform kind number" before delegating, so a key or click shows the action it
    // mapped to and then the command PerformNavigation issued for it. A kind that
    // PerformNavigation declines, such as the one Escape maps to, leaves only this entry.
    Calls.push_back("Perform " + std::to_string(int(action.ActionKind)) + " " +
                    std::to_string(action.Number));
    // Returns PerformNavigation's answer as this dispatcher's result.
    return PerformNavigation(*this, action);
  }
  void ShowEngineHelp() override { Calls.push_back("ShowEngineHelp"); }
  void CloseEngineDialog() override { Calls.push_back("CloseEngineDialog"); }
  void CapturePicture() override { Calls.push_back("CapturePicture"); }
  void SetPosition(int64_t ms) override { Calls.push_back("SetPosition " + std::to_string(ms)); }
  void SetPause(bool paused) override { Calls.push_back(paused ? "SetPause 1" : "SetPause 0"); }
  void SendMouse(TShiftState shift, int32_t x, int32_t y, int32_t button,
                 int32_t eventType) override {
    Calls.push_back("SendMouse " + MouseText(shift, x, y, button, eventType));
  }
  // Adds the action kind after the mouse text, which separates a click that carries its mapped
  // action from a plain SendMouse.
  void SendMouseWithAction(TShiftState shift, int32_t x, int32_t y, int32_t button,
                           int32_t eventType, const TVivActionInfo& action) override {
    Calls.push_back("SendMouse " + MouseText(shift, x, y, button, eventType) + " action " +
                    std::to_string(int(action.ActionKind)));
  }
  void UpdateCursor(int32_t x, int32_t y) override {
    Calls.push_back("UpdateCursor " + std::to_string(x) + "," + std::to_string(y));
  }

 private:
  // Writes the shift state and event type as plain integers, so "0 7,8 button 1 event 2" means no
  // modifiers, point (7, 8), button 1 and event type 2.
  static std::string MouseText(TShiftState shift, int32_t x, int32_t y, int32_t button,
                               int32_t eventType) {
    return std::to_string(int(shift)) + " " + std::to_string(x) + "," + std::to_string(y) +
           " button " + std::to_string(button) + " event " + std::to_string(eventType);
  }
};

// Pins the slide starts that the cases below expect. The first and fourth slides start one
// millisecond past their boundaries (1 and 6001). The third slide, which has the transition,
// starts at its boundary, 4000.
TEST(Navigation, TheTestShowHasTheTimesItsCasesAssume) {
  TRecordingHost host;
  const TSlideTimeline& t = host.Source->Timeline();
  EXPECT_EQ(t.SlidePosition(0), 1);
  EXPECT_EQ(t.SlidePosition(2), 4000);
  EXPECT_EQ(t.SlidePosition(3), 6001);
}

// --- navigation actions

struct TActionCase {
  const char* Name;
  TVivActionInfo Action;
  // Host position for the case; Paused and Held set the host's pause and barrier fields.
  int64_t Position;
  bool Paused, Held;
  // The value PerformNavigation must return. False means the action is left to the window or the
  // engine, and no call is recorded.
  bool Handled;
  TCalls Calls;
};

TEST(Navigation, ActionsJumpAsTheTimelineSays) {
  // Worked against the slides: previous from 5000, inside [4000, 6000], goes to 2000, but from
  // 2300, near the start of slide two, it goes to 0. Next from 2500 while playing lands on the
  // transition's start, 4000, and while paused on its end, 4500. Slide numbers of 0 or below and
  // unknown or wrongly cased ids all fall back to slide one at 1. Stop pauses before it seeks to
  // 0.
  const TActionCase cases[] = {
      {"previous", {K::PrevSlide, 0, {}}, 5000, false, false, true, {"SetPosition 2000"}},
      {"previous from the start of a slide",
       {K::PrevSlide, 0, {}},
       2300,
       false,
       false,
       true,
       {"SetPosition 0"}},
      {"previous after a transition",
       {K::PrevSlide, 0, {}},
       6200,
       false,
       false,
       true,
       {"SetPosition 4500"}},
      {"next", {K::NextSlide, 0, {}}, 100, false, false, true, {"SetPosition 2001"}},
      {"next playing stops at the transition",
       {K::NextSlide, 0, {}},
       2500,
       false,
       false,
       true,
       {"SetPosition 4000"}},
      {"next paused skips the transition",
       {K::NextSlide, 0, {}},
       2500,
       true,
       false,
       true,
       {"SetPosition 4500"}},
      {"next at a barrier continues",
       {K::NextSlide, 0, {}},
       2500,
       false,
       true,
       true,
       {"ClearBarrierHold"}},
      {"pause", {K::Pause, 0, {}}, 100, false, false, true, {"SetPause 1"}},
      {"resume", {K::Pause, 0, {}}, 100, true, false, true, {"SetPause 0"}},
      {"pause at a barrier continues",
       {K::Pause, 0, {}},
       100,
       true,
       true,
       true,
       {"ClearBarrierHold"}},
      {"print", {K::Print, 0, {}}, 100, false, false, true, {"CapturePicture"}},
      {"slide 3", {K::GotoSlide, 3, {}}, 100, false, false, true, {"SetPosition 4000"}},
      {"slide 4", {K::GotoSlide, 4, {}}, 100, false, false, true, {"SetPosition 6001"}},
      {"slide 0", {K::GotoSlide, 0, {}}, 5000, false, false, true, {"SetPosition 1"}},
      {"slide -7", {K::GotoSlide, -7, {}}, 5000, false, false, true, {"SetPosition 1"}},
      {"lowest number", {K::GotoSlide, INT32_MIN, {}}, 5000, false, false, true, {"SetPosition 1"}},
      {"slide by id", {K::GotoSlide, -1, "b"}, 5000, false, false, true, {"SetPosition 2001"}},
      {"ids are exact", {K::GotoSlide, -1, "B"}, 5000, false, false, true, {"SetPosition 1"}},
      {"unknown id", {K::GotoSlide, -1, "zz"}, 5000, false, false, true, {"SetPosition 1"}},
      {"stop", {K::Stop, 0, {}}, 5000, false, false, true, {"SetPause 1", "SetPosition 0"}},
      {"position", {K::GotoPosition, 1234, {}}, 5000, false, false, true, {"SetPosition 1234"}},
      {"negative position", {K::GotoPosition, -5, {}}, 5000, false, false, true, {}},
      {"help is the engine's", {K::Help, 0, {}}, 5000, false, false, false, {}},
      {"exit is the window's", {K::Exit, 0, {}}, 5000, false, false, false, {}},
      {"web sites are the window's", {K::OpenWebSite, 0, "x"}, 5000, false, false, false, {}},
      {"no action", {K::None, 0, {}}, 5000, false, false, false, {}},
  };
  // Each case gets a new host, so Calls starts empty and no position or hold carries over.
  for (const TActionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingHost host;
    host.Pos = c.Position;
    host.IsPaused = c.Paused;
    host.Held = c.Held;
    EXPECT_EQ(PerformNavigation(host, c.Action), c.Handled);
    EXPECT_EQ(host.Calls, c.Calls);
  }
}

// With the show closed, every navigation kind returns false and records nothing, even the ones
// that need no timeline, such as Print and Stop.
TEST(Navigation, NothingWithoutAShow) {
  for (K kind :
       {K::PrevSlide, K::NextSlide, K::Pause, K::Print, K::GotoSlide, K::Stop, K::GotoPosition}) {
    TRecordingHost host;
    host.ShowOpen = false;
    EXPECT_FALSE(PerformNavigation(host, {kind, 1, {}})) << int(kind);
    EXPECT_EQ(host.Calls, TCalls{});
  }
}

// --- key handler

struct TKeyCase {
  const char* Name;
  TShiftState Shift;
  TVirtualKey Key;
  uint8_t Event;
  bool Handled;
  TCalls Calls;
};

// Builds a host per case with the extra options, sets position 100, then lets setUp change any
// state before the key is handled. That order lets a setUp override the position.
void ExpectKeyCases(const std::vector<TKeyCase>& cases, void (*setUp)(TRecordingHost&),
                    const std::string& extraMain = {}) {
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingHost host(extraMain);
    host.Pos = 100;
    setUp(host);
    EXPECT_EQ(HandleKey(host, c.Shift, c.Key, c.Event), c.Handled);
    EXPECT_EQ(host.Calls, c.Calls);
  }
}

// From position 100: Right maps to next slide and lands on 2001, and Windows key + Right still
// matches, but Shift + Right and a released key match nothing. End goes to slide 4 (6001) and Home
// to slide 0, which falls back to 1. F1 reaches the engine's help directly, with no action
// dispatched.
TEST(KeyHandler, KeysOfTheDefaultTable) {
  ExpectKeyCases(
      {
          {"Right", 0, vk::Right, kKeyDown, true, {"Perform 3 0", "SetPosition 2001"}},
          {"Windows key + Right",
           kShiftWindows,
           vk::Right,
           kKeyDown,
           true,
           {"Perform 3 0", "SetPosition 2001"}},
          {"Shift + Right", kShiftShift, vk::Right, kKeyDown, false, {}},
          {"Right released", 0, vk::Right, kKeyUp, false, {}},
          {"End", 0, vk::End, kKeyDown, true, {"Perform 7 4", "SetPosition 6001"}},
          {"Home", 0, vk::Home, kKeyDown, true, {"Perform 7 0", "SetPosition 1"}},
          {"Space", 0, vk::Space, kKeyDown, true, {"Perform 5 0", "SetPause 1"}},
          {"media stop",
           0,
           vk::MediaStop,
           kKeyDown,
           true,
           {"Perform 13 0", "SetPause 1", "SetPosition 0"}},
          {"Escape", 0, vk::Escape, kKeyDown, true, {"Perform 1 0"}},
          {"F1 asks the engine", 0, vk::F1, kKeyDown, true, {"ShowEngineHelp"}},
          {"unbound", 0, vk::LetterA, kKeyDown, false, {}},
          {"Enter outside start-up mode", 0, vk::Return, kKeyDown, false, {}},
      },
      [](TRecordingHost&) {});
}

// With a window dialog open, each key is reported handled but nothing is done, so the dialog keeps
// its keys from the show.
TEST(KeyHandler, WindowDialogsTakeEveryKey) {
  ExpectKeyCases(
      {{"Escape", 0, vk::Escape, kKeyDown, true, {}}, {"Right", 0, vk::Right, kKeyDown, true, {}}},
      [](TRecordingHost& host) { host.Dialogs = 1; });
}

// In start-up mode Enter dispatches action 16, which navigation does not handle; only the key-down
// counts, and other keys keep working.
TEST(KeyHandler, EnterEndsStartUpMode) {
  ExpectKeyCases({{"Enter", 0, vk::Return, kKeyDown, true, {"Perform 16 0"}},
                  {"Enter released", 0, vk::Return, kKeyUp, false, {}},
                  {"Right", 0, vk::Right, kKeyDown, true, {"Perform 3 0", "SetPosition 2001"}}},
                 [](TRecordingHost& host) { host.Startup = true; });
}

// An open engine dialog swallows every key. Escape down closes it, Escape up is still reported
// handled, and F1 still opens help.
TEST(KeyHandler, EngineDialogsKeepKeysButHelp) {
  ExpectKeyCases(
      {{"Escape closes the dialog", 0, vk::Escape, kKeyDown, true, {"CloseEngineDialog"}},
       {"Escape released", 0, vk::Escape, kKeyUp, true, {}},
       {"Right", 0, vk::Right, kKeyDown, true, {}},
       {"F1", 0, vk::F1, kKeyDown, true, {"ShowEngineHelp"}}},
      [](TRecordingHost& host) { host.EngineDialog = true; });
}

// Without a running engine, F1 becomes an action for the window; HandleKey still reports it
// handled even though navigation declines it.
TEST(KeyHandler, HelpWithoutARunningEngineGoesToTheWindow) {
  ExpectKeyCases({{"F1", 0, vk::F1, kKeyDown, true, {"Perform 4 0"}}},
                 [](TRecordingHost& host) { host.Running = false; });
}

// With opt_synchpermitcontrol=0, a held barrier lets only the forward and pause keys through, and
// each of them just clears the hold. Left and Down are not handled, while Escape still dispatches
// its action.
TEST(KeyHandler, WithoutControlABarrierStillContinues) {
  auto held = [](TRecordingHost& host) { host.Held = true; };
  ExpectKeyCases(
      {
          {"Right", 0, vk::Right, kKeyDown, true, {"ClearBarrierHold"}},
          {"Space", 0, vk::Space, kKeyDown, true, {"ClearBarrierHold"}},
          {"Pause", 0, vk::Pause, kKeyDown, true, {"ClearBarrierHold"}},
          {"Page Down", 0, vk::Next, kKeyDown, true, {"ClearBarrierHold"}},
          {"browser forward", 0, vk::BrowserForward, kKeyDown, true, {"ClearBarrierHold"}},
          {"media next", 0, vk::MediaNextTrack, kKeyDown, true, {"ClearBarrierHold"}},
          {"media play", 0, vk::MediaPlayPause, kKeyDown, true, {"ClearBarrierHold"}},
          {"Right released", 0, vk::Right, kKeyUp, false, {}},
          {"Left", 0, vk::Left, kKeyDown, false, {}},
          {"Down", 0, vk::Down, kKeyDown, false, {}},
          {"Escape", 0, vk::Escape, kKeyDown, true, {"Perform 1 0"}},
      },
      held, "opt_synchpermitcontrol=0\n");
  // With control off and no hold, Right is not handled, so navigation keys work only to clear a
  // barrier hold.
  ExpectKeyCases(
      {{"Right, not held", 0, vk::Right, kKeyDown, false, {}}}, [](TRecordingHost&) {},
      "opt_synchpermitcontrol=0\n");
}

// Builds a mapping from bare project text, without the show's timeline, for tests that need only
// the mapping's options.
TRef<TInputMappingClass> MappingOf(std::string_view projectText) {
  auto project = MakeRef<TIniFile>();
  EXPECT_TRUE(project->LoadFromText(projectText));
  return MakeRef<TInputMappingClass>(*project);
}

// In screen-saver mode, every key down, with any modifiers and including F1, dispatches the same
// action Escape does.
TEST(KeyHandler, ScreenSaverExitsOnAnyKey) {
  for (auto [shift, key] : {std::pair<TShiftState, TVirtualKey>{0, vk::LetterA},
                            {kShiftCtrl | kShiftAlt, vk::Right},
                            {0, vk::F1}}) {
    TRecordingHost host;
    host.Mapping = MappingOf("[Main]\nopt_ssaver=1\n");
    EXPECT_TRUE(HandleKey(host, shift, key, kKeyDown));
    EXPECT_EQ(host.Calls, TCalls{"Perform 1 0"}) << key;
  }
}

// --- mouse handler

struct TMouseEvent {
  TShiftState Shift;
  int32_t X, Y, Event, Button;
};

// Events at 0 and 999 ms since creation record nothing, not even a cursor update; at 1000 the
// release goes through with its mapped Pause action.
TEST(MouseHandler, TheFirstSecondIsIgnored) {
  for (int64_t since : {0, 999}) {
    TRecordingHost host("opt_leftmouse=Pause\n");
    host.SinceCreation = since;
    HandleMouse(host, 0, 5, 5, kMouseRelease, kMouseLeft);
    EXPECT_EQ(host.Calls, TCalls{}) << since;
  }
  TRecordingHost host("opt_leftmouse=Pause\n");
  host.SinceCreation = 1000;
  HandleMouse(host, 0, 5, 5, kMouseRelease, kMouseLeft);
  EXPECT_EQ(host.Calls, (TCalls{"UpdateCursor 5,5", "SendMouse 0 5,5 button 1 event 2 action 5"}));
}

// Any open window dialog swallows mouse events before the cursor is updated.
TEST(MouseHandler, WindowDialogsTakeTheMouse) {
  TRecordingHost host("opt_leftmouse=Pause\n");
  host.Dialogs = 2;
  HandleMouse(host, 0, 5, 5, kMouseRelease, kMouseLeft);
  EXPECT_EQ(host.Calls, TCalls{});
}

TEST(MouseHandler, VisiblePointerLetsTheEngineHitTestFirst) {
  struct TCase {
    const char* Name;
    bool Hidden;
    TMouseEvent Event;
    TCalls Calls;
  };
  // While visible, every event goes to the engine, and releases carry their mapped action (Pause
  // 5, Next slide 3), so the engine can hit-test before the action applies. While hidden, a left
  // release performs Pause itself, a move only updates the cursor, and a double-click still sends
  // Help to the engine.
  const TCase cases[] = {
      {"move",
       false,
       {0, 7, 8, kMouseMove, kMouseNoButton},
       {"UpdateCursor 7,8", "SendMouse 0 7,8 button 0 event 0"}},
      {"press",
       false,
       {kShiftLeftButton, 7, 8, kMousePress, kMouseLeft},
       {"UpdateCursor 7,8", "SendMouse 16 7,8 button 1 event 1"}},
      {"left release with its action",
       false,
       {0, 7, 8, kMouseRelease, kMouseLeft},
       {"UpdateCursor 7,8", "SendMouse 0 7,8 button 1 event 2 action 5"}},
      {"right release with its action",
       false,
       {0, 7, 8, kMouseRelease, kMouseRight},
       {"UpdateCursor 7,8", "SendMouse 0 7,8 button 4 event 2 action 3"}},
      {"hidden: pauses without the engine",
       true,
       {0, 7, 8, kMouseRelease, kMouseLeft},
       {"UpdateCursor 7,8", "Perform 5 0", "SetPause 1"}},
      {"hidden: a move goes nowhere",
       true,
       {0, 7, 8, kMouseMove, kMouseNoButton},
       {"UpdateCursor 7,8"}},
      {"hidden: help still goes to the engine",
       true,
       {0, 7, 8, kMouseDoubleClick, kMouseLeft},
       {"UpdateCursor 7,8", "SendMouse 0 7,8 button 1 event 3 action 4"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Left release is Pause, right release is Next slide and double-click is Help; the host starts
    // at position 100.
    TRecordingHost host("opt_leftmouse=Pause\nopt_rightmouse=Next slide\nopt_dblclick=Help\n");
    host.Pos = 100;
    host.Hidden = c.Hidden;
    HandleMouse(host, c.Event.Shift, c.Event.X, c.Event.Y, c.Event.Event, c.Event.Button);
    EXPECT_EQ(host.Calls, c.Calls);
  }
}

// "next slide" in lower case does not match the action's name, so the right release goes to the
// engine with no action attached.
TEST(MouseHandler, LowerCaseOptionGivesThePlainClick) {
  TRecordingHost host("opt_rightmouse=next slide\n");
  HandleMouse(host, 0, 1, 2, kMouseRelease, kMouseRight);
  EXPECT_EQ(host.Calls, (TCalls{"UpdateCursor 1,2", "SendMouse 0 1,2 button 4 event 2"}));
}

TEST(MouseHandler, ScreenSaverRecordsFirstThenExitsOnMovement) {
  TRecordingHost host;
  host.Mapping = MappingOf("[Main]\nopt_ssaver=1\n");
  host.Hidden = true;
  // The first move only records its point, here (300, 200); later moves are measured from that
  // point, not from the previous move.
  HandleMouse(host, 0, 300, 200, kMouseMove, kMouseNoButton);
  HandleMouse(host, 0, 303, 198, kMouseMove, kMouseNoButton);  // 5 pixels
  EXPECT_EQ(host.Calls, (TCalls{"UpdateCursor 300,200", "UpdateCursor 303,198"}));
  host.Calls.clear();
  // Far enough from the recorded point, the move ends the screen saver with the same action as
  // Escape; after that, a button press does too.
  HandleMouse(host, 0, 303, 206, kMouseMove, kMouseNoButton);  // 6 pixels from (300, 200)
  EXPECT_EQ(host.Calls, (TCalls{"UpdateCursor 303,206", "Perform 1 0"}));
  host.Calls.clear();
  HandleMouse(host, kShiftRightButton, 303, 206, kMousePress, kMouseRight);
  EXPECT_EQ(host.Calls, (TCalls{"UpdateCursor 303,206", "Perform 1 0"}));
}

// --- wheel

TEST(WheelHandler, StepsAndSlides) {
  struct TCase {
    const char* Name;
    TShiftState Shift;
    int32_t Steps;
    int64_t Position;
    bool Paused;
    TCalls Calls;
  };
  // Ctrl moves one slide per event, whatever the step count: negative steps (towards the user) go
  // forward, and positive steps go back. Ctrl with Shift or a mouse button falls back to time
  // steps of 700 ms. For example 5000 - 2 × 700 = 3600, and 5000 + 3 × 700 = 7100. From 300, one
  // step back clamps at 0, and zero steps record nothing.
  const TCase cases[] = {
      {"Ctrl, towards the user: next slide", kShiftCtrl, -1, 2500, false, {"SetPosition 4000"}},
      {"paused: past the transition", kShiftCtrl, -1, 2500, true, {"SetPosition 4500"}},
      {"Ctrl, away: previous slide", kShiftCtrl, 1, 5000, false, {"SetPosition 2000"}},
      {"Ctrl, several steps: one slide", kShiftCtrl, 3, 5000, false, {"SetPosition 2000"}},
      {"Ctrl and Shift: time steps",
       kShiftCtrl | kShiftShift,
       1,
       5000,
       false,
       {"SetPosition 4300"}},
      {"Ctrl and a button: time steps",
       kShiftCtrl | kShiftLeftButton,
       1,
       5000,
       false,
       {"SetPosition 4300"}},
      {"away: back 700 ms a step", 0, 2, 5000, false, {"SetPosition 3600"}},
      {"towards: forward", 0, -3, 5000, false, {"SetPosition 7100"}},
      {"not before the start", 0, 1, 300, false, {"SetPosition 0"}},
      {"no whole step", 0, 0, 5000, false, {}},
      {"no whole step with Ctrl", kShiftCtrl, 0, 5000, false, {}},
  };
  // A new host per case keeps Pos and Paused from leaking between cases.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingHost host;
    host.Pos = c.Position;
    host.IsPaused = c.Paused;
    HandleWheel(host, c.Shift, c.Steps);
    EXPECT_EQ(host.Calls, c.Calls);
  }
}

// A locked wheel, an open window dialog or a closed show each stop the wheel before anything is
// recorded; the closed show is tried with Ctrl, the slide path.
TEST(WheelHandler, LockedOrUnderDialogsOrWithoutAShow) {
  TRecordingHost locked("opt_lockwheel=1\n");
  HandleWheel(locked, 0, 1);
  EXPECT_EQ(locked.Calls, TCalls{});
  TRecordingHost dialogs;
  dialogs.Dialogs = 1;
  HandleWheel(dialogs, 0, 1);
  EXPECT_EQ(dialogs.Calls, TCalls{});
  TRecordingHost closed;
  closed.ShowOpen = false;
  HandleWheel(closed, kShiftCtrl, 1);
  EXPECT_EQ(closed.Calls, TCalls{});
}

// The accumulator keeps units across events. 60 and then 90 units in total give no whole step and
// record nothing; the third event, at 130, yields one step back, from 5000 to 4300.
TEST(WheelHandler, NotchesAddUpAcrossEvents) {
  TRecordingHost host;
  host.Pos = 5000;
  TWheelAccumulator wheel;
  for (int32_t units : {60, 30, 40}) HandleWheel(host, 0, wheel.AddUnits(units));
  EXPECT_EQ(host.Calls, TCalls{"SetPosition 4300"});
}

}  // namespace
}  // namespace viv::test
