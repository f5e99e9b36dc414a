/*
 * Runs the player's SDL window and owns the show, its source, the viewer, the input mapping and
 * the pointer monitor. Run repeats RunPass, which waits for one event no longer than the monitor's
 * next poll, drains the queue and then acts on a deferred close. The engine's reports reach the
 * loop as a reserved SDL event that carries an owned reference. Dialogs run modally, drawn over
 * the running show or in a window of their own. The print dialog leads to printing, choosing a
 * printer or saving, and saving asks the desktop portal before falling back to the player's own
 * dialog.
 */
#include "viewer/shell/main_form.h"

#include <filesystem>
#include <stdexcept>

#include "base/log.h"
#include "base/text.h"
#include "image/colour/colour_management.h"
#include "viewer/actions/perform_action.h"
#include "viewer/actions/run_commands.h"
#include "viewer/actions/show_change.h"
#include "viewer/dialogs/dialog_in_show.h"
#include "viewer/dialogs/dialog_window.h"
#include "viewer/dialogs/save_dialog.h"
#include "viewer/input/key_codes.h"
#include "viewer/message_box.h"
#include "viewer/printing/save_portal.h"
#include "viewer/show_loading.h"
#include "viewer/startup.h"
#include "viewer/window/x11_desktop.h"

namespace viv {
namespace {

// Also the fallback slide size in ToggleFullScreen when no show is loaded.
constexpr int32_t kInitialWidth = 640, kInitialHeight = 480;
// Events, the engine's reports and the pointer's polls wake the loop; it
// still wakes this often.
constexpr int64_t kIdleWaitMs = 1000;
// F1 plus 10 is F11, the key HandleKeyEvent uses to toggle full screen.
constexpr TVirtualKey kF11Offset = 10;  // F1 to F24 follow each other

// The size check keeps substr in range, and SameText makes "A.PNG" match as well.
bool EndsWithPng(const std::string& path) {
  return path.size() >= 4 && SameText(std::string_view(path).substr(path.size() - 4), ".png");
}

// Maps the window's mouse kinds to the engine's. Any other kind, a double click among them,
// becomes Other.
TMouseEventType EngineEventType(int32_t eventType) {
  switch (eventType) {
    case kMousePress: return TMouseEventType::Press;
    case kMouseRelease: return TMouseEventType::Release;
    case kMouseMove: return TMouseEventType::Move;
    default: return TMouseEventType::Other;
  }
}

}  // namespace

// The window is created hidden and is shown only by OnFirstFrame. In startup mode it also starts
// always on top and minimized.
TMainForm::TMainForm(const TPlayerCommandLine& commandLine)
    : fCommandLine(commandLine), fCreated(std::chrono::steady_clock::now()) {
  fState.StartupMode = commandLine.StartupMode();
  if (auto preview = commandLine.Value("filename")) {
    fState.PreviewMode = true;
    fState.PreviewFile = ResolveAgainstPlayerFolder(*preview);
  }
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (fState.StartupMode) flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_MINIMIZED;
  fWindow = SDL_CreateWindow(kDefaultCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kInitialWidth, kInitialHeight, flags);
  if (!fWindow) throw std::runtime_error(std::string("No window: ") + SDL_GetError());
  // The display's colour profile is known once a window shows on it.
  UseWindowForDisplayProfile(fWindow);
  ReadSystemProfilePath();
  // A single user event type is reserved for engine reports. MakeViewer pushes it, HandleEvent
  // consumes it and the destructor drains what is left of it.
  fReportEvent = SDL_RegisterEvents(1);
  fTarget = MakeRef<TWindowTarget>(fWindow);
  // Jobs that the target hands to the window go through fJobs, which HandleEvent serves before any
  // other event.
  fTarget->SetOwnerRunner([this](const std::function<void()>& job) { return fJobs.Run(job); });
  UpdateClientSize();
  fArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  fHand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  fMonitor = MakeRef<TMouseMonitor>();
  fMonitor->OnShapeChanged = [this](TCursorShape shape) { SetCursorShape(shape); };
  // The monitor's moves reach the engine with no shift state and no button.
  fMonitor->OnSendMove = [this](int32_t x, int32_t y) {
    if (fViewer) fViewer->Mouse(0, x, y, 0, TMouseEventType::Move);
  };
  // A box waits over the show while the window goes on redrawing and can be
  // closed.
  SetMessageBoxPresenter([this](std::string_view title, std::string_view text) {
    // Once the window is closed, no box is shown and false is returned. OpenDialogs holds off
    // closing and F11 while the box is up.
    if (fClosed) return false;
    TQuestionDialog box(std::string(title), std::string(text), {"OK"}, DisplayScale());
    ++fState.OpenDialogs;
    RunModal(box);
    --fState.OpenDialogs;
    return true;
  });
}

// Releases in a set order. The box presenter goes first so nothing can call back into this object.
// Then fJobs is closed, the viewer and the show are released, leftover reports are drained, and
// only then are the cursors, the target and the window destroyed.
TMainForm::~TMainForm() {
  SetMessageBoxPresenter(nullptr);
  // A drawing thread waiting for the window must not wait for ever.
  fJobs.Close();
  fMonitor.Reset();
  fViewer.Reset();
  fMapping.Reset();
  fSource.Reset();
  fShow.Reset();
  // Reports that never reached the window.
  SDL_Event events[16];
  int count;
  // Removes only report events, at most 16 at a time. Adopting each pointer releases the reference
  // that MakeViewer detached into it.
  while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, fReportEvent, fReportEvent)) > 0)
    for (int i = 0; i < count; ++i)
      TRef<TVivEventData>::Adopt(static_cast<TVivEventData*>(events[i].user.data1));
  UseWindowForDisplayProfile(nullptr);
  if (fArrow) SDL_FreeCursor(fArrow);
  if (fHand) SDL_FreeCursor(fHand);
  fTarget.Reset();
  SDL_DestroyWindow(fWindow);
}

int64_t TMainForm::MillisecondsSinceCreation() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               fCreated)
      .count();
}

// --- the viewer

void TMainForm::MakeViewer() {
  // The callback captures only the event type, not this. Each report's reference is detached into
  // data1 and adopted back by HandleEvent. When the push fails, it is adopted here so it is still
  // released.
  uint32_t reportEvent = fReportEvent;
  fViewer = MakeRef<TVivShowViewer>(fTarget, [reportEvent](TRef<TVivEventData> data) {
    SDL_Event event{};
    event.type = reportEvent;
    event.user.data1 = data.Detach();
    if (SDL_PushEvent(&event) != 1)
      TRef<TVivEventData>::Adopt(static_cast<TVivEventData*>(event.user.data1));
  });
  fViewer->TestClock = fTestClock;
  fViewer->Cover = fCommandLine.Has("cover");
  fViewer->SetSlideActionsEnabled(true);
  // Runs on every first frame but acts only while the window is still hidden.
  fViewer->OnFirstFrame = [this] {
    if (SDL_GetWindowFlags(fWindow) & SDL_WINDOW_SHOWN) return;
    SDL_ShowWindow(fWindow);
    // A window manager that did not state its frame before has drawn it now.
    if (fPlacement.Border != TBorderStyle::None && !fFrameKnown)
      ApplyMode(fRequest.Width, fRequest.Height, fRequest.Mode);
    // Minimized only takes once the window is mapped.
    if (fState.StartupMode) SDL_MinimizeWindow(fWindow);
    // That frame went into a hidden window: the engine draws it again, even
    // when nothing in it changes.
    if (fViewer->Engine()) fViewer->Engine()->DrawController().DeviceRefresh();
  };
  fViewer->OnPosition = [this](bool finished) { ShowPositionReported(fState, *this, finished); };
  fViewer->OnAction = [this](const TVivActionInfo& action) {
    viv::PerformAction(fState, *this, action, TActionSource::Engine);
  };
  fViewer->OnPicture = [this](TRef<TBitmap> picture) { ShowPrintDialog(std::move(picture)); };
  fViewer->OnHover = [this] { fMonitor->HoverChanged(); };
  fViewer->OnWindowMode = [this](int32_t width, int32_t height, int32_t mode) {
    // Modes outside 0 to Borderless are ignored.
    if (mode < 0 || mode > static_cast<int32_t>(WindowMode::Borderless)) return;
    ApplyMode(width, height, static_cast<WindowMode>(mode));
  };
}

bool TMainForm::OpenShowFile(const std::string& fileName, bool packageMode, bool timeGiven,
                             int64_t startValue, bool activate) {
  // Pauses a running viewer while the file loads. Only a pause made here is lifted at the end.
  bool pausedHere = fViewer && !fViewer->Paused();
  if (pausedHere) fViewer->SetPause(true);
  auto loaded = LoadShowFile(fileName, packageMode);
  if (!loaded) return false;
  TRef<TVivSource> source = ShowSource(*loaded->Show);
  if (!source) return false;
  if (activate) SDL_RaiseWindow(fWindow);
  fShow = loaded->Show;
  fSource = source;
  // A compositor draws the desktop itself: exclusive mode would only get in its way.
  fExclusiveAllowed = loaded->ExclusiveModeAllowed && !DesktopCompositionOn(fWindow);

  fMapping = MakeRef<TInputMappingClass>(*fSource);
  fWheelNavigation = fMapping->WheelNavigation();
  fWheel.Reset();
  TIniSection* main = fSource->MainSection();
  std::string caption = main ? main->ReadText("opt_scr_caption", kDefaultCaption) : kDefaultCaption;
  SDL_SetWindowTitle(fWindow, caption.c_str());
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  fMonitor->SetHideModeFrom(main, x, y, Now());

  // A screen-saver show opens only when the command line carries a run token.
  if (fSource->ScreenSaverMode() && !fCommandLine.ScreenSaverRunToken()) return false;

  // The first show creates the viewer and takes the window mode from its main section. Later shows
  // keep the window as it is.
  bool first = !fViewer;
  if (first) {
    MakeViewer();
    fRequest = WindowRequestOf(main);
    ApplyMode(fRequest.Width, fRequest.Height, fRequest.Mode);
  }
  fViewer->Open(fShow->Accessor(), *fShow->Project(), 0);
  // With timeGiven, startValue is a position in milliseconds. Otherwise it is a 1-based slide
  // number: 3 seeks to slide index 2, and 1 or less stays at the start.
  if (timeGiven) {
    fViewer->SetPosition(startValue);
  } else if (startValue - 1 > 0) {
    fViewer->SetPosition(fSource->Timeline().SlidePosition(startValue - 1));
  }
  if (pausedHere) fViewer->SetPause(false);
  NoteShowOpened(fState, fileName, packageMode, *fShow->Project());
  return true;
}

// --- window placement

void TMainForm::ApplyMode(int32_t width, int32_t height, WindowMode mode) {
  // The request is stored before it is applied, so OnFirstFrame and ToggleFullScreen can apply it
  // again.
  fRequest = {mode, width, height};
  TPlacementSwitches switches;
  switches.DesktopAlign = fCommandLine.Has("desktopalign");
  // The window F11 makes of a full-screen show is the user's own: it can be resized.
  switches.Resize = fCommandLine.Has("resize") || fWindowedByUser;
  switches.Display = fCommandLine.DisplayNumber();
  // A full screen made by F11 overrides whatever mode the show asks for.
  WindowMode applied = fToggledFullScreen ? WindowMode::FullScreen : mode;
  TFrameExtra frame;
  // Only a bordered window needs the frame's size. Any other mode is placed with an empty frame.
  if (applied == WindowMode::Bordered) frame = BorderFrame();
  fPlacement = ::viv::ApplyWindowMode(width, height, applied, SdlMonitors(), switches, frame);
  bool exclusive = fExclusiveAllowed && fPlacement.FullScreen;
  fTarget->SetExclusive(exclusive);
  ApplyPlacement(fWindow, fPlacement, exclusive);
  UpdateClientSize();
}

// Prefers the extents the window manager reports, waiting up to kFrameExtentsWaitMs, and falls
// back to SDL's figures. The frame counts as known only when it has some size, and OnFirstFrame
// applies the mode again while it is unknown.
TFrameExtra TMainForm::BorderFrame() {
  // The window manager sizes its frame by the window's decoration, so the
  // border is there before the frame is asked for.
  SDL_SetWindowBordered(fWindow, SDL_TRUE);
  if (auto frame = WindowManagerFrame(fWindow, kFrameExtentsWaitMs)) {
    fFrameKnown = true;
    return *frame;
  }
  TFrameExtra frame = SdlFrameExtra(fWindow);
  fFrameKnown = frame.Width() > 0 || frame.Height() > 0;
  return frame;
}

void TMainForm::ToggleFullScreen() {
  // A show that asks for full screen goes to a window of its slide size.
  bool wasFull = fPlacement.FullScreen;
  // A show that asks for full screen toggles between full screen and a bordered window of its
  // slide size. fRequest is restored afterwards, so its own full-screen request survives ApplyMode
  // overwriting it.
  if (fRequest.Mode == WindowMode::FullScreen) {
    fToggledFullScreen = false;
    // Set only when leaving full screen. ApplyMode then lets the user resize that window.
    fWindowedByUser = wasFull;
    WindowMode mode = wasFull ? WindowMode::Bordered : WindowMode::FullScreen;
    int32_t width = fSource ? fSource->PresentationWidth() : kInitialWidth;
    int32_t height = fSource ? fSource->PresentationHeight() : kInitialHeight;
    TWindowRequest keep = fRequest;
    ApplyMode(width, height, mode);
    fRequest = keep;
    return;
  }
  // Any other show keeps its requested size and mode. The flag alone switches full screen on or
  // off, so two presses bring back the same window.
  fToggledFullScreen = !wasFull;
  ApplyMode(fRequest.Width, fRequest.Height, fRequest.Mode);
}

void TMainForm::UpdateClientSize() {
  int width = 0, height = 0;
  // Uses the drawable size in pixels, which can differ from the window's size on a scaled display.
  SDL_GL_GetDrawableSize(fWindow, &width, &height);
  fTarget->SetClientSize(width, height);
  if (fViewer && fViewer->Engine()) fViewer->Engine()->DrawController().DeviceRefresh();
}

// --- events

int TMainForm::Run() {
  while (!fClosed) RunPass(kIdleWaitMs);
  return fExitCode;
}

void TMainForm::RunPass(int64_t longestWaitMs) {
  std::optional<int64_t> poll = fMonitor->NextPoll();
  // A poll due in 30 ms gives a wait of 30 ms. An overdue poll gives 0, and no poll gives
  // longestWaitMs.
  int64_t wait = poll ? std::clamp<int64_t>(*poll - Now(), 0, longestWaitMs) : longestWaitMs;
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<int64_t>(wait, 0))))
    HandleEvent(event);
  ProcessPending();
}

void TMainForm::ProcessPending() {
  SDL_Event event;
  while (!fClosed && SDL_PollEvent(&event)) HandleEvent(event);
  if (!fClosed) fMonitor->Tick(Now(), Hover());
  if (fCloseRequested && !fClosed) HandleCloseRequest();
}

void TMainForm::HandleEvent(const SDL_Event& event) {
  // Jobs for the target come before everything else.
  if (fJobs.Handle(event)) return;
  if (event.type == fReportEvent) {
    // Adopting takes back the reference detached in MakeViewer. It is released at the end of this
    // block even when there is no viewer.
    auto data = TRef<TVivEventData>::Adopt(static_cast<TVivEventData*>(event.user.data1));
    if (fViewer) fViewer->Receive(*data);
    return;
  }
  switch (event.type) {
    case SDL_QUIT: fCloseRequested = true; break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKeyEvent(event.key); break;
    case SDL_MOUSEMOTION: {
      TShiftState shift = ShiftStateOf(SDL_GetModState(), event.motion.state);
      HandleMouse(*this, shift, event.motion.x, event.motion.y, kMouseMove, kMouseNoButton);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleButtonEvent(event.button); break;
    case SDL_MOUSEWHEEL: HandleWheelEvent(event.wheel); break;
    default: break;
  }
  // A close asked for while a dialog waits ends the dialog first.
  if (fCloseRequested && !fClosed && fState.OpenDialogs == 0) HandleCloseRequest();
}

void TMainForm::HandleWindowEvent(const SDL_WindowEvent& event) {
  TVivEngine* engine = fViewer ? fViewer->Engine() : nullptr;
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateClientSize(); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // Shown, uncovered or un-minimized: what it showed may be gone.
      if (engine) engine->DrawController().DeviceRefresh();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The engine learns whether the window has keyboard focus.
      if (engine) engine->DrawController().SetActive(event.event == SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case SDL_WINDOWEVENT_ENTER: fMonitor->PointerEntered(Now(), Hover()); break;
    case SDL_WINDOWEVENT_LEAVE: fMonitor->PointerLeft(); break;
    case SDL_WINDOWEVENT_CLOSE: fCloseRequested = true; break;
    default: break;
  }
}

void TMainForm::HandleKeyEvent(const SDL_KeyboardEvent& event) {
  TVirtualKey key = VirtualKeyOf(event.keysym.sym, event.keysym.mod);
  TShiftState shift = ShiftStateOf(event.keysym.mod, SDL_GetMouseState(nullptr, nullptr));
  uint8_t kind = event.type == SDL_KEYDOWN ? kKeyDown : kKeyUp;
  if (HandleKey(*this, shift, key, kind)) return;
  // The window's own keys, where the show's table leaves them free.
  if (kind == kKeyDown && !event.repeat && key == vk::F1 + kF11Offset && fState.OpenDialogs == 0)
    ToggleFullScreen();
}

void TMainForm::HandleButtonEvent(const SDL_MouseButtonEvent& event) {
  int32_t button = MouseButtonOf(event.button);
  // An even click count is a double click: 2 and 4 are double clicks, 3 is a press.
  int32_t type = event.type == SDL_MOUSEBUTTONUP ? kMouseRelease
                 : event.clicks % 2 == 0         ? kMouseDoubleClick
                                                 : kMousePress;
  TShiftState shift = ShiftStateOf(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr));
  HandleMouse(*this, shift, event.x, event.y, type, button);
}

void TMainForm::HandleWheelEvent(const SDL_MouseWheelEvent& event) {
  if (!fWheelNavigation) return;
  // A flipped device is negated so it gives the same sign as a normal one. fWheel gathers
  // fractional notches and yields whole steps, so small moves can yield 0 and be dropped.
  float notches = event.preciseY;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  int32_t steps = fWheel.AddNotches(notches);
  if (steps == 0) return;
  HandleWheel(*this, ShiftStateOf(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr)), steps);
}

void TMainForm::HandleCloseRequest() {
  // The flag is cleared first, so a refused close is not asked again on every pass.
  fCloseRequested = false;
  // When closing is refused, another show plays on and the at-exit programs still run.
  if (!CloseQuery(fState, *this)) {
    // Another show plays on: what was to start at the end starts now.
    RunAtExitPrograms().RunAll();
    return;
  }
  // fClosed ends Run's loop. The viewer is released before the at-exit programs start.
  fClosed = true;
  fJobs.Close();
  SDL_HideWindow(fWindow);
  // The engine stops here; programs registered for the end start once.
  fViewer.Reset();
  RunAtExitPrograms().RunAll();
}

// --- print dialog

double TMainForm::DisplayScale() const {
  // Vertical DPI over 96, clamped to 1 to 4: 144 dpi gives 1.5. A failed query, zero or NaN gives
  // 1.
  constexpr float kBaseDpi = 96, kMaxScale = 4;
  float dpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(fWindow), nullptr, &dpi, nullptr) != 0 ||
      !(dpi > 0))
    return 1;
  return std::clamp(dpi / kBaseDpi, 1.0f, kMaxScale);
}

bool TMainForm::ShowsTheShow() const {
  uint32_t flags = SDL_GetWindowFlags(fWindow);
  // True only with a running viewer in a window that is shown and not minimized.
  return fViewer && fViewer->Running() && (flags & SDL_WINDOW_SHOWN) &&
         !(flags & SDL_WINDOW_MINIMIZED);
}

void TMainForm::RunModal(TDialogModel& dialog) {
  auto ownerEvent = [this](const SDL_Event& event) { HandleEvent(event); };
  // The dialog ends as soon as a close is requested. HandleEvent defers the close itself while
  // OpenDialogs is above zero.
  auto stop = [this] { return fCloseRequested || fClosed; };
  if (!ShowsTheShow()) {
    // Nothing on screen to draw it over: a window of its own.
    RunDialogWindow(fWindow, dialog, ownerEvent, stop, [this, &dialog](SDL_Window* window) {
      if (OnDialogShown) OnDialogShown(dialog, window);
    });
    return;
  }
  TDialogInShowHost host;
  host.Window = fWindow;
  host.Scale = DisplayScale();
  // The lambda holds its own reference to the viewer.
  TRef<TVivShowViewer> viewer = fViewer;
  host.Present = [viewer](TRef<TBitmap> picture, const TPixelRect& place) {
    viewer->ShowWindowDialog(std::move(picture), place);
  };
  host.OwnerEvent = ownerEvent;
  host.Stop = stop;
  host.Shown = [this, &dialog] {
    if (OnDialogShown) OnDialogShown(dialog, fWindow);
  };
  host.Waiting = [this, &dialog] {
    if (OnDialogWaiting) OnDialogWaiting(dialog);
  };
  RunDialogInShow(dialog, host);
}

void TMainForm::ShowPrintDialog(TRef<TBitmap> picture) {
  // Ignored when a dialog is already open. The show is paused for the dialog, and its previous
  // pause state comes back afterwards.
  if (!picture || !fShow || !fSource || fState.OpenDialogs > 0) return;
  bool wasPaused = Paused();
  SetPause(true);
  // Index -1 when the show has no slides.
  int32_t index = fSource->SlideCount() > 0 ? CurrentSlideNumber() - 1 : -1;
  TPrintRequest request(fShow, picture, index);
  ++fState.OpenDialogs;
  TVivPrintDialog dialog(fSource->MainSection(), DisplayScale());
  RunModal(dialog);
  if (auto command = dialog.Command()) {
    switch (*command) {
      case TDialogCommand::Print: {
        std::string pictureError;
        TPrintResult printed =
            PrintRequestPicture(request, dialog.OnlyMainImage(), ChosenPrinter(), &pictureError);
        if (!pictureError.empty()) ShowMessageBox(kErrorTitle, pictureError);
        if (!printed.Printed) ShowMessageBox(kErrorTitle, "Not printed: " + printed.Error);
        break;
      }
      case TDialogCommand::Save:
        // The second dialog item's text becomes the caption of the save dialog.
        SaveRequest(request, dialog.OnlyMainImage(), dialog.Items()[1].Text);
        break;
      case TDialogCommand::ChangePrinter:
        // The caption is the text of the item that carries the ChangePrinter command.
        for (const TDialogItem& item : dialog.Items())
          if (item.Command == static_cast<int32_t>(TDialogCommand::ChangePrinter))
            ChangePrinter(item.Text);
        break;
    }
  }
  --fState.OpenDialogs;
  SetPause(wasPaused);
}

void TMainForm::SaveRequest(const TPrintRequest& request, bool onlyMainImage,
                            const std::string& caption) {
  std::string pictureError;
  // The main picture is tried only when onlyMainImage is set. When it fails to decode, the user is
  // told and the screen picture, as BMP, is offered instead.
  std::optional<TSaveContent> mainFile =
      onlyMainImage ? request.MainPictureFile(&pictureError) : std::nullopt;
  if (!pictureError.empty())
    ShowMessageBox(kErrorTitle, pictureError + "\nThe picture on the screen is offered instead.");
  std::optional<TSaveContent> content =
      mainFile ? mainFile : SaveRequestContent(request, false, TScreenFormat::Bmp);
  if (!content) return;
  // The last argument says it is the screen picture, which makes the fallback dialog hint at PNG.
  std::optional<std::string> path = ChooseSaveFile(caption, content->FileName, !mainFile);
  if (!path) return;
  // The screen picture goes out as PNG when the name asks for it.
  if (!mainFile && EndsWithPng(*path))
    content = SaveRequestContent(request, false, TScreenFormat::Png);
  if (!content) return;
  try {
    // Write failures are shown to the user rather than passed on.
    WriteFileBytes(*path, content->Bytes);
  } catch (const std::exception& e) {
    ShowMessageBox(kErrorTitle, std::string("Not saved: ") + e.what());
  }
}

std::optional<std::string> TMainForm::ChooseSaveFile(const std::string& caption,
                                                     const std::string& name, bool screenPicture) {
  const std::string folder = SaveFolder();
  TPortalSaveRequest ask{X11WindowName(fWindow), caption, folder, name};
  // The portal's wait keeps the window alive and cancels the request once a close is asked for.
  TPortalAnswer answer = SaveFileThroughPortal(ask, [this] { return WaitOutsideDialog(); });
  // A cancel in the portal is final: the player's own dialog is not shown.
  if (answer.Outcome == TPortalOutcome::Cancelled) return std::nullopt;
  if (answer.Outcome == TPortalOutcome::Chosen) return answer.Path;
  // No portal: the player's own dialog, in the folder for pictures.
  const std::string hint = screenPicture ? "A name ending in .png saves a PNG picture." : "";
  std::string typed = name;
  // Asks again until a name is accepted, the user cancels or the window is to close. A rejected
  // name comes back filled in for editing.
  while (true) {
    TSaveFileDialog dialog(caption, folder, typed, hint, DisplayScale());
    RunModal(dialog);
    if (!dialog.Saved()) return std::nullopt;
    typed = dialog.FileName();
    if (!IsPlainFileName(typed)) {
      ShowMessageBox(kErrorTitle, "\"" + typed + "\" is not the name of a file.");
      if (fCloseRequested || fClosed) return std::nullopt;
      continue;
    }
    std::string path = folder + "/" + typed;
    std::error_code error;
    // A failed existence check counts as absent, so the path is returned.
    if (!std::filesystem::exists(path, error)) return path;
    TQuestionDialog replace(caption, typed + " already exists.\nReplace it?", {"Replace", "Cancel"},
                            DisplayScale());
    RunModal(replace);
    // Button 0 is "Replace". Any other answer goes back to the name dialog.
    if (replace.Result() == 0) return path;
    if (fCloseRequested || fClosed) return std::nullopt;
  }
}

// Input meant for the show is dropped while the portal's dialog is up. Other events, window events
// and engine reports among them, are handled as usual. Returns true once a close has been asked
// for.
bool TMainForm::WaitOutsideDialog() {
  SDL_Event event;
  while (!fClosed && SDL_PollEvent(&event)) {
    switch (event.type) {
      // The show under a dialog takes no input.
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL: break;
      default: HandleEvent(event); break;
    }
  }
  return fCloseRequested || fClosed;
}

void TMainForm::ChangePrinter(const std::string& caption) {
  std::vector<std::string> names;
  std::string current = ChosenPrinter();
  for (const TPrintDestination& destination : PrintDestinations()) {
    names.push_back(destination.Name);
    // With no printer chosen, the system's default destination is preselected.
    if (current.empty() && destination.IsDefault) current = destination.Name;
  }
  TPrinterChoiceDialog choice(caption, names, current, DisplayScale());
  RunModal(choice);
  // A result outside the list's range is ignored.
  if (choice.Result() && *choice.Result() >= 0 &&
      static_cast<size_t>(*choice.Result()) < names.size())
    ChoosePrinter(names[static_cast<size_t>(*choice.Result())]);
}

// --- pointer

THoverState TMainForm::Hover() const {
  THoverState hover;
  if (fViewer && fViewer->Engine()) {
    hover.OverAction = fViewer->Engine()->Hover();
    hover.ClassName = fViewer->Engine()->HoverClassName();
  }
  return hover;
}

void TMainForm::SetCursorShape(TCursorShape shape) {
  switch (shape) {
    case TCursorShape::Hidden: SDL_ShowCursor(SDL_DISABLE); break;
    case TCursorShape::Hand:
      SDL_ShowCursor(SDL_ENABLE);
      if (fHand) SDL_SetCursor(fHand);
      break;
    case TCursorShape::Normal:
      SDL_ShowCursor(SDL_ENABLE);
      if (fArrow) SDL_SetCursor(fArrow);
      break;
  }
}

void TMainForm::UpdateCursor(int32_t x, int32_t y) { fMonitor->MouseMoved(x, y, Now(), Hover()); }

// --- requests

bool TMainForm::PerformAction(const TVivActionInfo& action) {
  return viv::PerformAction(fState, *this, action, TActionSource::Window);
}

bool TMainForm::Navigate(const TVivActionInfo& action) { return PerformNavigation(*this, action); }

int32_t TMainForm::CurrentSlideNumber() const {
  if (!fSource || fSource->SlideCount() <= 0) return 1;
  // The time is looked up when the show has slides. Before the first slide FindSlideAtTime can
  // give -1, which max turns into 0, so slide 1 shows.
  int32_t index = fSource->Timeline().FindSlideAtTime(static_cast<double>(Position()));
  // At the very start no slide has begun yet: the first one shows.
  return std::max(index, 0) % fSource->SlideCount() + 1;
}

// Returns whether the window was on top, so the caller knows whether RestoreTopmost is needed.
bool TMainForm::LeaveTopmost() {
  if (!(SDL_GetWindowFlags(fWindow) & SDL_WINDOW_ALWAYS_ON_TOP)) return false;
  SDL_SetWindowAlwaysOnTop(fWindow, SDL_FALSE);
  return true;
}

void TMainForm::RestoreTopmost() { SDL_SetWindowAlwaysOnTop(fWindow, SDL_TRUE); }

const TSlideTimeline* TMainForm::Timeline() const {
  return fSource ? &fSource->Timeline() : nullptr;
}

bool TMainForm::EngineDialogOpen() const {
  return fViewer && fViewer->Engine() && fViewer->Engine()->DialogOpen();
}

bool TMainForm::HeldAtBarrier() const {
  return fViewer && fViewer->Engine() && fViewer->Engine()->HeldAtBarrier();
}

void TMainForm::ClearBarrierHold() {
  if (fViewer && fViewer->Engine()) fViewer->Engine()->ClearBarrierHold();
}

void TMainForm::ShowEngineHelp() {
  if (fViewer) fViewer->ShowHelp();
}

void TMainForm::CloseEngineDialog() {
  if (fViewer) fViewer->CloseDialog();
}

void TMainForm::CapturePicture() {
  if (fViewer) fViewer->CapturePicture();
}

void TMainForm::SetPosition(int64_t ms) {
  if (fViewer) fViewer->SetPosition(ms);
}

void TMainForm::SetPause(bool paused) {
  if (fViewer) fViewer->SetPause(paused);
}

void TMainForm::SendMouse(TShiftState shift, int32_t x, int32_t y, int32_t button,
                          int32_t eventType) {
  // The window's mouse kind is mapped to the engine's, so a double click reaches the engine as
  // Other.
  if (fViewer) fViewer->Mouse(shift, x, y, button, EngineEventType(eventType));
}

void TMainForm::SendMouseWithAction(TShiftState shift, int32_t x, int32_t y, int32_t button,
                                    int32_t eventType, const TVivActionInfo& action) {
  if (fViewer) fViewer->Mouse(shift, x, y, button, EngineEventType(eventType), action);
}

}  // namespace viv
