// The key table, the mouse options, screen-saver mode and the wheel notches.
#include "viewer/input/input_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/player_path.h"
#include "container/file_accessor.h"

namespace viv::test {
namespace {

// EXPECT_TRUE records a parse failure but still returns a mapping built from whatever was loaded.
TRef<TInputMappingClass> MappingOf(std::string_view projectText) {
  auto project = MakeRef<TIniFile>();
  EXPECT_TRUE(project->LoadFromText(projectText));
  return MakeRef<TInputMappingClass>(*project);
}

// One FindKey lookup: the modifiers held, the key code and event, the expected kind (None means no
// binding at all) and the expected Number, which defaults to 0.
struct TKeyCase {
  TShiftState Shift;
  uint32_t Key;
  uint8_t Event;
  TActionKind Kind;  // None: no binding
  int32_t Number = 0;
};

// ASSERT_NE returns from this helper on a missing binding, so the remaining rows of that list go
// unchecked.
void ExpectKeys(const TInputMappingClass& mapping, const std::vector<TKeyCase>& cases) {
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "shift " << int(c.Shift) << " key " << c.Key << " event " << int(c.Event));
    const TKeyMap* binding = mapping.FindKey(c.Shift, c.Key, c.Event);
    if (c.Kind == TActionKind::None) {
      EXPECT_EQ(binding, nullptr);
      continue;
    }
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->Action.ActionKind, c.Kind);
    EXPECT_EQ(binding->Action.Number, c.Number);
  }
}

// Short names so table rows can combine modifier bits with "|".
constexpr TShiftState kWin = kShiftWindows, kShift = kShiftShift, kAlt = kShiftAlt,
                      kCtrl = kShiftCtrl;
using K = TActionKind;

// opt_slidescount=12 sets the GotoSlide target of code 35 to 12, while code 36 goes to 0. Rows
// with extra modifiers show which bits a default binding ignores (Windows key, mouse buttons) and
// which make it miss (Shift, Alt, Ctrl).
TEST(InputMapping, DefaultKeyTable) {
  auto mapping = MappingOf("[Times]\nopt_slidescount=12\n");
  ExpectKeys(*mapping, {
                           {0, 27, kKeyDown, K::Exit},
                           {0, 32, kKeyDown, K::Pause},
                           {0, 19, kKeyDown, K::Pause},
                           {0, 179, kKeyDown, K::Pause},
                           {kCtrl, 80, kKeyDown, K::Pause},
                           {kCtrl | kWin, 80, kKeyDown, K::Pause},
                           {0, 80, kKeyDown, K::None},
                           {kCtrl | kShift, 80, kKeyDown, K::None},
                           {kCtrl | kAlt, 80, kKeyDown, K::None},
                           {0, 178, kKeyDown, K::Stop},
                           {0, 37, kKeyDown, K::PrevSlide},
                           {0, 33, kKeyDown, K::PrevSlide},
                           {0, 166, kKeyDown, K::PrevSlide},
                           {0, 177, kKeyDown, K::PrevSlide},
                           {0, 38, kKeyDown, K::PrevSlide},
                           {0, 39, kKeyDown, K::NextSlide},
                           {0, 34, kKeyDown, K::NextSlide},
                           {0, 167, kKeyDown, K::NextSlide},
                           {0, 176, kKeyDown, K::NextSlide},
                           {0, 40, kKeyDown, K::NextSlide},
                           {0, 36, kKeyDown, K::GotoSlide, 0},
                           {0, 35, kKeyDown, K::GotoSlide, 12},  // the last slide
                           {0, 112, kKeyDown, K::Help},
                           // The binding wants no Shift, Alt or Ctrl; the Windows key is ignored.
                           {kShift, 39, kKeyDown, K::None},
                           {kAlt, 39, kKeyDown, K::None},
                           {kCtrl, 39, kKeyDown, K::None},
                           {kWin, 39, kKeyDown, K::NextSlide},
                           {kShift, 27, kKeyDown, K::None},
                           // Mouse buttons held are no modifier of a key.
                           {kShiftLeftButton, 39, kKeyDown, K::NextSlide},
                           // Only key down is bound.
                           {0, 39, kKeyUp, K::None},
                           {0, 27, kKeyUp, K::None},
                           // Unbound and out-of-table keys.
                           {0, 65, kKeyDown, K::None},
                           {0, 0, kKeyDown, K::None},
                           {0, 255, kKeyDown, K::None},
                           {0, 256, kKeyDown, K::None},
                           {0, 0xFFFFFFFF, kKeyDown, K::None},
                       });
  // With no [Main] keys the defaults hold: control permitted, no screen saver or move detector,
  // and wheel navigation on.
  EXPECT_TRUE(mapping->ControlPermitted());
  EXPECT_FALSE(mapping->ScreenSaverMode());
  EXPECT_FALSE(mapping->HasMoveDetector());
  EXPECT_TRUE(mapping->WheelNavigation());
}

// With no slide count, code 35 falls back to slide 0 instead of a last slide.
TEST(InputMapping, EndWithoutSlideCountGoesToTheFirstSlide) {
  auto mapping = MappingOf("[Main]\n");
  ExpectKeys(*mapping, {{0, 35, kKeyDown, K::GotoSlide, 0}});
}

// opt_synchpermitcontrol=0 removes every navigation and pause binding; only codes 27 and 112 stay
// bound.
TEST(InputMapping, WithoutControlOnlyEscapeAndHelpAreBound) {
  auto mapping = MappingOf("[Main]\nopt_synchpermitcontrol=0\n[Times]\nopt_slidescount=3\n");
  EXPECT_FALSE(mapping->ControlPermitted());
  ExpectKeys(*mapping, {
                           {0, 27, kKeyDown, K::Exit},
                           {0, 112, kKeyDown, K::Help},
                           {0, 32, kKeyDown, K::None},
                           {0, 19, kKeyDown, K::None},
                           {kCtrl, 80, kKeyDown, K::None},
                           {0, 178, kKeyDown, K::None},
                           {0, 37, kKeyDown, K::None},
                           {0, 39, kKeyDown, K::None},
                           {0, 36, kKeyDown, K::None},
                           {0, 35, kKeyDown, K::None},
                       });
}

// opt_lockf1=1 unbinds code 112 alone; code 27 still exits.
TEST(InputMapping, LockedF1IsUnbound) {
  auto mapping = MappingOf("[Main]\nopt_lockf1=1\n");
  ExpectKeys(*mapping, {{0, 112, kKeyDown, K::None}, {0, 27, kKeyDown, K::Exit}});
}

// Bindings for one key form a chain searched newest first, so the first match wins.
TEST(InputMapping, NewerBindingsComeFirstInTheirChain) {
  auto mapping = MappingOf("");
  // A Shift+Right binding beside the default one; Right alone still finds the default.
  mapping->Bind(39, kShiftShift, kShiftShift, kKeyDown, {K::GotoPosition, 5000, {}});
  // Shift+39 reaches the new binding and plain 39 passes it by, because its two modifier arguments
  // demand Shift.
  ExpectKeys(*mapping,
             {{kShift, 39, kKeyDown, K::GotoPosition, 5000}, {0, 39, kKeyDown, K::NextSlide}});
  // A newer binding that matches everything wins over both.
  mapping->Bind(39, 0, 0, kKeyDown, {K::Stop, 0, {}});
  // With both modifier arguments 0 the binding matches any modifiers and, being newest, hides both
  // older ones.
  ExpectKeys(*mapping, {{kShift, 39, kKeyDown, K::Stop}, {0, 39, kKeyDown, K::Stop}});
  // Codes beyond the key table are dropped by Bind, so FindKey still finds nothing for 300.
  mapping->Bind(300, 0, 0, kKeyDown, {K::Exit, 0, {}});  // out of the table: ignored
  ExpectKeys(*mapping, {{0, 300, kKeyDown, K::None}});
}

// MouseActionName matches the option text exactly: case, spaces and the period all count. "None"
// and the empty text give no action, and "Go to first" gives GotoSlide 0.
TEST(InputMapping, MouseActionNamesAreExact) {
  struct TCase {
    const char* Text;
    TActionKind Kind;
    int32_t Number;
  };
  const TCase cases[] = {
      {"Exit", K::Exit, 0},       {"Next slide", K::NextSlide, 0}, {"Prev. slide", K::PrevSlide, 0},
      {"Help", K::Help, 0},       {"Pause", K::Pause, 0},          {"Go to first", K::GotoSlide, 0},
      {"next slide", K::None, 0}, {"Next Slide", K::None, 0},      {"Prev slide", K::None, 0},
      {" Exit", K::None, 0},      {"Exit ", K::None, 0},           {"None", K::None, 0},
      {"", K::None, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TVivActionInfo action = MouseActionName(c.Text);
    EXPECT_EQ(action.ActionKind, c.Kind);
    EXPECT_EQ(action.Number, c.Number);
  }
}

// Left and right options fire on release and opt_dblclick on a left double click. Presses, the
// middle button, a right double click and moves give None.
TEST(InputMapping, MouseOptionsActOnReleaseAndDoubleClick) {
  auto mapping =
      MappingOf("[Main]\nopt_leftmouse=Pause\nopt_rightmouse=Next slide\nopt_dblclick=Exit\n");
  struct TCase {
    int32_t Event, Button;
    TActionKind Kind;
  };
  const TCase cases[] = {
      {kMouseRelease, kMouseLeft, K::Pause},    {kMouseRelease, kMouseRight, K::NextSlide},
      {kMouseDoubleClick, kMouseLeft, K::Exit}, {kMousePress, kMouseLeft, K::None},
      {kMousePress, kMouseRight, K::None},      {kMouseDoubleClick, kMouseRight, K::None},
      {kMouseRelease, kMouseMiddle, K::None},   {kMouseMove, kMouseNoButton, K::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Event << " " << c.Button);
    EXPECT_EQ(mapping->MouseAction(0, 10, 10, c.Event, c.Button).ActionKind, c.Kind);
  }
}

// Because names match exactly, a lower-case option value binds nothing.
TEST(InputMapping, LowerCaseMouseOptionDoesNothing) {
  auto mapping = MappingOf("[Main]\nopt_rightmouse=next slide\n");
  EXPECT_EQ(mapping->MouseAction(0, 1, 1, kMouseRelease, kMouseRight).ActionKind, K::None);
}

// Each step: a mouse event at (x, y) and whether it exits.
struct TMoveStep {
  int32_t X, Y;
  bool Exits;
};

// Every step is a plain move with no modifiers and no button.
void ExpectMoves(TInputMappingClass& mapping, const std::vector<TMoveStep>& steps) {
  for (const TMoveStep& s : steps) {
    SCOPED_TRACE(testing::Message() << s.X << "," << s.Y);
    TActionKind kind = mapping.MouseAction(0, s.X, s.Y, kMouseMove, kMouseNoButton).ActionKind;
    EXPECT_EQ(kind, s.Exits ? K::Exit : K::None);
  }
}

// opt_ssaver=1 turns on the move detector as well as screen-saver mode.
TEST(InputMapping, ScreenSaverExitsOnKeysButtonsAndMovement) {
  auto mapping = MappingOf("[Main]\nopt_ssaver=1\n");
  ASSERT_TRUE(mapping->ScreenSaverMode());
  ASSERT_TRUE(mapping->HasMoveDetector());
  // Any key event, whatever is held.
  ExpectKeys(*mapping, {{0, 65, kKeyDown, K::Exit},
                        {kShift | kCtrl, 300, kKeyDown, K::Exit},
                        {0, 16, kKeyDown, K::Exit}});
  // The first event only records; 5 pixels away (Manhattan) is no move, 6 is.
  ExpectMoves(*mapping, {{100, 100, false}, {103, 102, false}, {104, 102, true}});
  // A held button exits at once.
  EXPECT_EQ(mapping->MouseAction(kShiftLeftButton, 104, 102, kMousePress, kMouseLeft).ActionKind,
            K::Exit);
}

// opt_exitonmove=1 turns on the move detector without screen-saver mode.
TEST(InputMapping, MoveDetectorMeasuresFromTheLastCountedMove) {
  auto mapping = MappingOf("[Main]\nopt_exitonmove=1\n");
  EXPECT_FALSE(mapping->ScreenSaverMode());
  // The reference point moves only on a counted move. For example, (47, 48) is 3 + 2 = 5 from (50,
  // 50), so small steps never add up, and (56, 50) at 6 becomes the new reference.
  ExpectMoves(*mapping, {
                            {50, 50, false},  // recorded
                            {53, 52, false},  // 5 from (50, 50)
                            {47, 48, false},  // 5 from (50, 50): small moves never add up
                            {56, 50, true},   // 6 from (50, 50); now the reference
                            {53, 48, false},  // 5 from (56, 50)
                            {56, 56, true},   // 6 from (56, 50)
                        });
  // Without the screen saver a held button is no exit by itself.
  EXPECT_EQ(mapping->MouseAction(kShiftLeftButton, 56, 56, kMousePress, kMouseLeft).ActionKind,
            K::None);
}

// The show source settles screen-saver mode by the player file's name.
class ScreenSaverSource : public ::testing::Test {
 protected:
  // The player path is process-wide, so it is cleared here to keep later tests from seeing it.
  void TearDown() override { SetPlayerFilePath(""); }
  // Both calls carry opt_ssaver=1, so only the player file's name set here decides screen-saver
  // mode when the mapping is built from a TVivSource rather than from the INI alone.
  TRef<TInputMappingClass> MappingFromSource(const char* playerFile) {
    SetPlayerFilePath(playerFile);
    auto project = MakeRef<TIniFile>();
    project->LoadFromText("[Main]\nopt_ssaver=1\n[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n");
    auto source = MakeRef<TVivSource>(NewDiskAccessor("/tmp"), project);
    return MakeRef<TInputMappingClass>(*source);
  }
};

TEST_F(ScreenSaverSource, OnlyAScreenSaverPlayerFileRunsOne) {
  EXPECT_FALSE(MappingFromSource("/opt/show/player.exe")->ScreenSaverMode());
  EXPECT_TRUE(MappingFromSource("/opt/show/player.scr")->ScreenSaverMode());
}

TEST(InputMapping, LockedWheel) {
  EXPECT_FALSE(MappingOf("[Main]\nopt_lockwheel=1\n")->WheelNavigation());
  EXPECT_TRUE(MappingOf("[Main]\nopt_lockwheel=0\n")->WheelNavigation());
}

// Every code below 300 is checked, so exactly the seven listed codes may clear the hold, and any
// other code returning true fails.
TEST(InputMapping, BarrierKeys) {
  for (uint32_t key = 0; key < 300; ++key) {
    bool expected =
        key == 19 || key == 32 || key == 34 || key == 39 || key == 167 || key == 176 || key == 179;
    EXPECT_EQ(KeyClearsBarrierHold(static_cast<TVirtualKey>(key)), expected) << key;
  }
}

// 120 units make one notch, and the rest carries over, truncated toward zero. For example, -130
// gives -1 with remainder -10, and adding 20 leaves 10 with no notch. 359 gives 2 with 119 left,
// and 100, -30, 50 sum to 120 only at the third call.
TEST(WheelAccumulator, WholeNotchesAndTheRestCarried) {
  struct TCase {
    std::vector<int32_t> Units;
    std::vector<int32_t> Notches;
    int32_t Remainder;
  };
  const TCase cases[] = {
      {{120}, {1}, 0},
      {{-120}, {-1}, 0},
      {{240}, {2}, 0},
      {{60, 60}, {0, 1}, 0},
      {{100, -30, 50}, {0, 0, 1}, 0},
      {{-130}, {-1}, -10},
      {{-130, 20}, {-1, 0}, 10},
      {{-130, -110}, {-1, -1}, 0},
      {{130, -20}, {1, 0}, -10},
      {{359}, {2}, 119},
  };
  for (const TCase& c : cases) {
    TWheelAccumulator wheel;
    std::vector<int32_t> notches;
    for (int32_t units : c.Units) notches.push_back(wheel.AddUnits(units));
    EXPECT_EQ(notches, c.Notches);
    EXPECT_EQ(wheel.Remainder(), c.Remainder);
  }
}

// AddNotches turns fractional notches into units at 120 each: 0.5 twice makes 120, one notch. Then
// -3.0 makes -360, three notches with nothing left, and 0.25 adds 30 units. NaN and infinity are
// ignored, leaving the remainder at 30, and huge finite values are clamped so the sign stays
// right.
TEST(WheelAccumulator, NotchCountsAsSdlReportsThem) {
  TWheelAccumulator wheel;
  EXPECT_EQ(wheel.AddNotches(0.5f), 0);
  EXPECT_EQ(wheel.AddNotches(0.5f), 1);
  EXPECT_EQ(wheel.AddNotches(-3.0f), -3);
  EXPECT_EQ(wheel.AddNotches(0.25f), 0);  // 30 units
  EXPECT_EQ(wheel.Remainder(), 30);
  EXPECT_EQ(wheel.AddNotches(NAN), 0);
  EXPECT_EQ(wheel.AddNotches(INFINITY), 0);
  EXPECT_EQ(wheel.Remainder(), 30);
  // Huge values stay within range instead of overflowing.
  EXPECT_GT(wheel.AddNotches(1e30f), 0);
  EXPECT_LT(wheel.AddNotches(-1e30f), 0);
}

}  // namespace
}  // namespace viv::test
