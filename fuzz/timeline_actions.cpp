// Any bytes as a project text: every slide's end action and program read,
// and the schedule stepped from start to start as the engine steps it, each
// step later than the one before and naming the program of its slide; every
// program text goes through the checks a run action makes. Nothing is started.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "show/action_info.h"
#include "show/slide_timeline.h"
#include "show/viv_source.h"
#include "show_common.h"
#include "viewer/actions/run_commands.h"

namespace {

using namespace viv;

constexpr int32_t kMaxSlides = 64;
constexpr int kMaxSteps = 64;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "timeline_actions: %s\n", what);
  std::abort();
}

void CheckProgramText(const std::string& text) {
  for (const std::string& command : SplitCommands(text)) {
    bool allowed = IsCommandAllowed(command);
    if (allowed)
      Check(!IsProhibitedWord(ProgramWord(SplitCommand(command).Program)),
            "a prohibited program passes the check");
    if (command.find('\x01') != std::string::npos) Check(!allowed, "a control character passes");
  }
  (void)ParseActionText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRef<TVivSource> source = fuzz::ShowFromBytes(data, size);
  if (!source) return 0;
  const TSlideTimeline& timeline = source->Timeline();
  const int32_t count = timeline.SlideCount();
  for (int32_t i = 0; i < std::min(count, kMaxSlides); ++i) {
    std::string file;
    if (timeline.GetRunApp(i, &file)) {
      Check(!file.empty(), "a program without a name");
      CheckProgramText(file);
    }
    double loop = -1;
    bool barrier = timeline.GetEndAction(i, &loop);
    Check(barrier == (timeline.EndAction(i) != TSlideTimeline::TEndAction::None),
          "end action and barrier disagree");
    Check(barrier || loop == 0, "a loop length without a barrier");
  }

  TScheduleMarks marks;
  timeline.FindNextAction(0, marks);
  timeline.FindNextBarrier(0, marks);
  for (int step = 0; step < kMaxSteps && marks.ActionTime < kMaxTime; ++step) {
    Check(count > 0, "an action in a show without slides");
    std::string file;
    Check(timeline.GetRunApp(static_cast<int32_t>(marks.ActionIndex % count), &file) &&
              file == marks.ActionFile,
          "the action names another program than its slide's");
    double at = marks.ActionTime;
    timeline.FindNextAction(at, marks);
    Check(marks.ActionTime > at, "the schedule does not move on");
  }
  for (int step = 0; step < kMaxSteps && marks.BarrierPresent; ++step) {
    double at = marks.BarrierTime;
    timeline.FindNextBarrier(at, marks);
    Check(!marks.BarrierPresent || marks.BarrierTime > at, "a barrier not after the last");
  }
  return 0;
}
