/*
 * Dispatch runs a posted report on the receiving thread: first-frame and position reports go to
 * their own callbacks, and anything else goes to OnEvent. Report builds and posts a report, and
 * does nothing when no poster is set.
 */
#include "engine/playback/engine_events.h"

namespace viv {

void TCustomVivEngine::Dispatch(const TVivEventData& data) const {
  switch (data.Code) {
    case EngineEventCode::FirstFrame:
      if (OnFirstFrame) OnFirstFrame();
      break;
    case EngineEventCode::Position: {
      // Values[0] of a position report is its request cookie. A report with fewer than four
      // values, or one whose cookie is not the current one, is dropped.
      if (data.Values.size() < 4 || data.Values[0] != fRequestCounter.load()) return;
      if (OnPosition) OnPosition(data.Values[1], data.Values[2], data.Values[3] != 0);
      break;
    }
    default:
      if (OnEvent) OnEvent(data);
  }
}

void TCustomVivEngine::Report(int32_t code, std::vector<int32_t> values,
                              std::optional<std::string> text, TRef<TRefObject> object) {
  if (!PostToViewer) return;
  auto data = MakeRef<TVivEventData>();
  data->Code = code;
  data->Values = std::move(values);
  data->Text = std::move(text);
  data->Object = std::move(object);
  PostToViewer(std::move(data));
}

}  // namespace viv
