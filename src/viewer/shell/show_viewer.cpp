/*
 * Wraps one engine for the main window. Open makes the engine the first time, hands it the stored
 * settings and callbacks, and starts its thread; later opens, seeks and the other calls become
 * requests to that engine. Reports come back through Receive into Dispatch and then HandleReport,
 * which passes them to the On... callbacks. Pause and position are mirrored here so that they can
 * be read without asking the engine.
 */
#include "viewer/shell/show_viewer.h"

namespace viv {

TVivShowViewer::TVivShowViewer(TRef<TDrawTarget> target,
                               std::function<void(TRef<TVivEventData>)> post)
    : fTarget(std::move(target)), fPost(std::move(post)) {}

void TVivShowViewer::Cleanup() {
  // Reports still on their way find no engine callbacks.
  if (fEngine) {
    fEngine->OnFirstFrame = nullptr;
    fEngine->OnPosition = nullptr;
    fEngine->OnEvent = nullptr;
  }
  // The callbacks are cleared before the engine is released because the lambdas set in Open
  // capture this.
  fEngine.Reset();
  TRefObject::Cleanup();
}

void TVivShowViewer::Open(const TFileAccessor& accessor, const TIniFile& project,
                          int32_t position) {
  // The engine reads on its own threads: it gets its own accessor and project.
  TRef<TFileAccessor> ownAccessor = accessor.Clone();
  TRef<TIniItem> copy = project.Copy();
  TRef<TIniFile> ownProject(dynamic_cast<TIniFile*>(copy.Get()));
  // Cover, TestClock and the slide-action setting reach the engine only when it is made here,
  // although SetSlideActionsEnabled also passes its value on later.
  if (!fEngine) {
    fEngine = MakeRef<TVivEngine>(fTarget);
    fEngine->PostToViewer = fPost;
    if (TestClock) fEngine->SetTestClock(TestClock);
    fEngine->SetCover(Cover);
    fEngine->SetSlideActionsEnabled(fSlideActionsEnabled);
    fEngine->OnFirstFrame = [this] {
      if (OnFirstFrame) OnFirstFrame();
    };
    // fPosition and fTotal are stored before OnPosition runs, so a handler that reads Position()
    // or Total() sees the values just reported.
    fEngine->OnPosition = [this](int32_t now, int32_t total, bool finished) {
      fPosition = now;
      fTotal = total;
      if (OnPosition) OnPosition(finished);
    };
    fEngine->OnEvent = [this](const TVivEventData& data) { HandleReport(data); };
  }
  // A running engine takes the show as a request carrying a fresh cookie; a new engine opens the
  // show directly and only then starts its thread.
  if (fEngine->Started()) {
    auto request = MakeRef<TOpenParams>();
    request->Cookie = fEngine->RequestCookie();
    request->Accessor = ownAccessor;
    request->Project = ownProject;
    request->Position = position;
    fEngine->RequestOpen(request);
  } else {
    fEngine->OpenShow(ownAccessor, ownProject, position);
    fEngine->Start();
  }
  // The requested position is recorded at once, so Position() returns it before the engine
  // reports.
  fPosition = position;
}

void TVivShowViewer::SetSlideActionsEnabled(bool enabled) {
  fSlideActionsEnabled = enabled;
  if (fEngine) fEngine->SetSlideActionsEnabled(enabled);
}

void TVivShowViewer::SetPause(bool paused) {
  // A repeated value sends nothing. Without an engine the value is only stored, and fPaused starts
  // out true.
  if (paused == fPaused) return;
  fPaused = paused;
  if (fEngine) fEngine->RequestPause(paused);
}

void TVivShowViewer::SetPosition(int64_t position) {
  // Without an engine a position is ignored as well, not only a negative one.
  if (position < 0 || !fEngine) return;
  auto request = MakeRef<TOpenParams>();
  request->Cookie = fEngine->RequestCookie();
  // Positions past the int32 range are clamped; for example 3,000,000,000 becomes 2,147,483,647.
  request->Position = static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX));
  fEngine->RequestOpen(request);
  fPosition = request->Position;
}

void TVivShowViewer::SetPositionAndPause(int64_t position, bool paused) {
  // This sends two separate requests, the seek first and then the pause.
  SetPosition(position);
  SetPause(paused);
}

void TVivShowViewer::Mouse(uint8_t shift, int32_t x, int32_t y, int32_t button,
                           TMouseEventType type, std::optional<TVivActionInfo> action) {
  // Mouse input that arrives before the engine thread has started is dropped.
  if (!Running()) return;
  auto data = MakeRef<TMouseData>();
  data->Shift = shift;
  data->X = x;
  data->Y = y;
  data->Button = button;
  data->Event = type;
  data->Action = std::move(action);
  fEngine->RequestMouse(data);
}

void TVivShowViewer::ShowHelp() {
  if (fEngine) fEngine->RequestHelp();
}

void TVivShowViewer::CloseDialog() {
  if (fEngine) fEngine->RequestCloseDialog();
}

void TVivShowViewer::ShowWindowDialog(TRef<TBitmap> picture, const TPixelRect& place) {
  if (fEngine) fEngine->RequestWindowDialog(std::move(picture), place);
}

void TVivShowViewer::CapturePicture() {
  if (Running()) fEngine->RequestCapture();
}

void TVivShowViewer::SetVolume(float volume) {
  if (fEngine) fEngine->SetVolume(volume);
}

void TVivShowViewer::Receive(const TVivEventData& data) {
  if (fEngine) fEngine->Dispatch(data);
}

void TVivShowViewer::HandleReport(const TVivEventData& data) {
  switch (data.Code) {
    case EngineEventCode::Action: {
      // Values[0] holds the action kind and Values[1] its number; a report with fewer values is
      // dropped.
      if (data.Values.size() < 2 || !OnAction) return;
      TVivActionInfo action;
      action.ActionKind = static_cast<TActionKind>(data.Values[0]);
      action.Number = data.Values[1];
      if (data.Text) action.Text = *data.Text;
      OnAction(action);
      break;
    }
    case EngineEventCode::Picture:
      // An object that is not a bitmap reaches OnPicture as an empty reference.
      if (OnPicture) OnPicture(TRef<TBitmap>(dynamic_cast<TBitmap*>(data.Object.Get())));
      break;
    case EngineEventCode::WindowMode:
      // The three values are handed on as width, height and mode.
      if (data.Values.size() >= 3 && OnWindowMode)
        OnWindowMode(data.Values[0], data.Values[1], data.Values[2]);
      break;
    case EngineEventCode::Hover:
      if (OnHover) OnHover();
      break;
    default: break;
  }
}

}  // namespace viv
