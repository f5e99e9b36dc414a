// Pointer hiding and shape during a show, driven by events and a tick.
#include "viewer/window/mouse_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viv::test {
namespace {

using S = TCursorShape;

const THoverState kNothing{};
const THoverState kLink{true, "TVivImage"};
const THoverState kButton{true, "TVivButton"};
const THoverState kPanel{false, "NavPanel"};

// A monitor whose shape changes and engine moves are written down.
struct TWatched {
  TRef<TMouseMonitor> Monitor = MakeRef<TMouseMonitor>();
  std::vector<S> Shapes;
  std::vector<std::pair<int32_t, int32_t>> Moves;
  TWatched() {
    Monitor->OnShapeChanged = [this](S shape) { Shapes.push_back(shape); };
    Monitor->OnSendMove = [this](int32_t x, int32_t y) { Moves.emplace_back(x, y); };
  }
};

TEST(MouseMonitor, NeverHiddenPointerShowsTheHandOverLinks) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideNever, 5000, 10, 10, 0);
  EXPECT_FALSE(w.Monitor->CursorHidden());
  w.Monitor->PointerEntered(0, kNothing);
  w.Monitor->MouseMoved(50, 50, 100, kLink);
  EXPECT_EQ(w.Monitor->Shape(), S::Hand);
  w.Monitor->MouseMoved(60, 50, 120, kButton);  // buttons show their own hover state
  EXPECT_EQ(w.Monitor->Shape(), S::Normal);
  w.Monitor->MouseMoved(70, 50, 140, {false, "TVivImage"});  // over an object without a link
  EXPECT_EQ(w.Monitor->Shape(), S::Normal);
  w.Monitor->Tick(1000000, kNothing);  // never hides on its own
  EXPECT_FALSE(w.Monitor->CursorHidden());
  EXPECT_EQ(w.Shapes, (std::vector<S>{S::Hand, S::Normal}));
}

TEST(MouseMonitor, AlwaysHiddenStaysHiddenWhenMoved) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideAlways, 0, 10, 10, 0);
  EXPECT_TRUE(w.Monitor->CursorHidden());
  w.Monitor->PointerEntered(0, kNothing);
  w.Monitor->MouseMoved(500, 400, 100, kLink);
  w.Monitor->Tick(200, kLink);
  EXPECT_TRUE(w.Monitor->CursorHidden());
  EXPECT_EQ(w.Shapes, std::vector<S>{S::Hidden});
}

// Each step: an event at a tick and whether the pointer is hidden after it.
struct TStep {
  enum { Move, Tick } Kind;
  int64_t Now;
  int32_t X, Y;
  bool Hidden;
  THoverState Hover = {};
};

void RunSteps(TMouseMonitor& monitor, const std::vector<TStep>& steps) {
  for (const TStep& s : steps) {
    SCOPED_TRACE(testing::Message() << "at " << s.Now << " (" << s.X << ", " << s.Y << ")");
    if (s.Kind == TStep::Move)
      monitor.MouseMoved(s.X, s.Y, s.Now, s.Hover);
    else
      monitor.Tick(s.Now, s.Hover);
    EXPECT_EQ(monitor.CursorHidden(), s.Hidden);
  }
}

TEST(MouseMonitor, IdleHidingShowsOnMovementAndHidesAfterTheInterval) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideWhenIdle, 3000, 100, 100, 0);
  EXPECT_TRUE(w.Monitor->CursorHidden());
  w.Monitor->PointerEntered(0, kNothing);
  RunSteps(*w.Monitor,
           {
               {TStep::Move, 500, 104, 100, true},    // 4 pixels: still hidden
               {TStep::Move, 600, 100, 96, true},     // 4 the other way
               {TStep::Move, 1000, 105, 100, false},  // 5 pixels: shown
               {TStep::Move, 2000, 300, 300, false},  // moving does not restart the wait
               {TStep::Tick, 3990, 0, 0, false},      // no poll due yet
               {TStep::Tick, 4000, 0, 0, true},       // the first poll 3 s after shown
               {TStep::Move, 4100, 304, 304, true},   // 4 from where it was hidden
               {TStep::Move, 4200, 300, 305, false},  // 5 down
               {TStep::Tick, 7190, 0, 0, false},
               {TStep::Tick, 7210, 0, 0, true},
           });
  EXPECT_EQ(w.Shapes, (std::vector<S>{S::Hidden, S::Normal, S::Hidden, S::Normal, S::Hidden}));
}

TEST(MouseMonitor, IdleHidingWithoutIntervalShowsForGood) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideWhenIdle, 0, 100, 100, 0);
  w.Monitor->PointerEntered(0, kNothing);
  RunSteps(*w.Monitor, {{TStep::Move, 10, 110, 100, false}, {TStep::Tick, 10000000, 0, 0, false}});
}

TEST(MouseMonitor, TheNavigationPanelKeepsThePointer) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideWhenIdle, 3000, 100, 100, 0);
  w.Monitor->PointerEntered(0, kNothing);
  RunSteps(*w.Monitor,
           {
               {TStep::Move, 1000, 200, 100, false, kPanel},
               {TStep::Tick, 4000, 0, 0, false, kPanel},  // would hide; the panel needs it
               // The panel's refusal counts as showing: another full interval.
               {TStep::Tick, 6990, 0, 0, false, kNothing},
               {TStep::Tick, 7010, 0, 0, true, kNothing},
           });
  EXPECT_EQ(w.Shapes, (std::vector<S>{S::Hidden, S::Normal, S::Hidden}));
}

TEST(MouseMonitor, PollsOnTheTwentyMillisecondTicksOnlyWhenAPollCanFindSomethingNew) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideNever, 0, 0, 0, 0);
  EXPECT_EQ(w.Monitor->NextPoll(), std::nullopt);
  w.Monitor->PointerEntered(1000, kNothing);
  EXPECT_EQ(w.Monitor->NextPoll(), std::nullopt);  // nothing to find: the window sleeps
  w.Monitor->HoverChanged();
  EXPECT_EQ(w.Monitor->NextPoll(), 1020);
  w.Monitor->Tick(1019, kLink);  // not due: the shape waits
  EXPECT_EQ(w.Monitor->Shape(), S::Normal);
  w.Monitor->Tick(1020, kLink);
  EXPECT_EQ(w.Monitor->Shape(), S::Hand);
  EXPECT_EQ(w.Monitor->NextPoll(), std::nullopt);
  w.Monitor->MouseMoved(30, 40, 1030, kNothing);  // a move polls at once
  EXPECT_EQ(w.Monitor->Shape(), S::Normal);

  // Idle hiding: the window wakes for the poll that finds the interval over,
  // the first one at or after its end.
  w.Monitor->SetHideMode(TMouseMonitor::kHideWhenIdle, 3000, 30, 40, 1040);
  w.Monitor->MouseMoved(40, 40, 1047, kNothing);  // shown at 1047, polls from 1067
  ASSERT_FALSE(w.Monitor->CursorHidden());
  EXPECT_EQ(w.Monitor->NextPoll(), 4047);  // 1067 + 149 x 20
  w.Monitor->Tick(2000, kLink);            // woken for something else: nothing new to poll for
  EXPECT_EQ(w.Monitor->Shape(), S::Normal);
  w.Monitor->Tick(4046, kNothing);
  EXPECT_FALSE(w.Monitor->CursorHidden());
  w.Monitor->Tick(4047, kNothing);
  EXPECT_TRUE(w.Monitor->CursorHidden());
  EXPECT_EQ(w.Monitor->NextPoll(), std::nullopt);  // hidden: only a move shows it
}

TEST(MouseMonitor, LeavingEndsHoverInTheEngineAndStopsPolling) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideNever, 0, 0, 0, 0);
  w.Monitor->PointerEntered(0, kNothing);
  w.Monitor->MouseMoved(30, 40, 10, kLink);
  w.Monitor->PointerLeft();
  EXPECT_EQ(w.Moves, (std::vector<std::pair<int32_t, int32_t>>{{2147483647, 40}}));
  EXPECT_EQ(w.Monitor->NextPoll(), std::nullopt);
  w.Monitor->Tick(100, kNothing);  // outside: no poll
  EXPECT_EQ(w.Monitor->Shape(), S::Hand);
}

TEST(MouseMonitor, HideOptionsFromTheProject) {
  struct TCase {
    const char* Text;
    int32_t Option;
    int64_t Interval;
    bool Hidden;
  };
  const TCase cases[] = {
      {"", 0, 0, false},
      {"[Main]\nopt_hidecursor=1\nopt_hc2_hideinterval=3\n", 1, 0, true},
      {"[Main]\nopt_hidecursor=2\nopt_hc2_hideinterval=3\n", 2, 3000, true},
      {"[Main]\nopt_hidecursor=2\n", 2, 0, true},
      {"[Main]\nopt_hidecursor=2\nopt_hc2_hideinterval=-4\n", 2, 0, true},
      {"[Main]\nopt_hidecursor=2\nopt_hc2_hideinterval=1e300\n", 2, 86400000, true},
      {"[Main]\nopt_hidecursor=3\n", 3, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto project = MakeRef<TIniFile>();
    ASSERT_TRUE(project->LoadFromText(c.Text));
    auto monitor = MakeRef<TMouseMonitor>();
    monitor->SetHideModeFrom(project->FindSection("Main"), 0, 0, 0);
    EXPECT_EQ(monitor->HideOption(), c.Option);
    EXPECT_EQ(monitor->CursorHideInterval(), c.Interval);
    EXPECT_EQ(monitor->CursorHidden(), c.Hidden);
  }
}

TEST(MouseMonitor, ANewShowWithoutHidingShowsThePointer) {
  TWatched w;
  w.Monitor->SetHideMode(TMouseMonitor::kHideAlways, 0, 0, 0, 0);
  w.Monitor->SetHideMode(TMouseMonitor::kHideNever, 0, 0, 0, 50);
  EXPECT_FALSE(w.Monitor->CursorHidden());
  EXPECT_EQ(w.Shapes, (std::vector<S>{S::Hidden, S::Normal}));
}

}  // namespace
}  // namespace viv::test
