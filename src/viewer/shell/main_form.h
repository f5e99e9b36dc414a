// The player's one window: hosts the surface the engine draws on, owns the
// viewer, places itself for the show's display mode, turns keys, mouse and
// wheel into commands and performs the actions that reach it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "container/show_locator.h"
#include "show/viv_source.h"
#include "viewer/actions/action_state.h"
#include "viewer/command_line.h"
#include "viewer/dialogs/print_dialog.h"
#include "viewer/dialogs/print_request.h"
#include "viewer/input/input_mapping.h"
#include "viewer/input/navigation.h"
#include "viewer/shell/owner_jobs.h"
#include "viewer/shell/show_viewer.h"
#include "viewer/window/mouse_monitor.h"
#include "viewer/window/window_mode.h"

namespace viv {

inline constexpr const char* kDefaultCaption = "VivViewer v5.6";

class TMainForm : public TNavigationHost, public TActionHost {
 public:
  // Creates the window, hidden (minimized and on top in start-up mode).
  // Raises an exception when no window can be made.
  explicit TMainForm(const TPlayerCommandLine& commandLine);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Runs the window's events until the window has closed; returns the exit code.
  int Run();
  // One pass of Run: waits for an event, the pointer's next poll or at most
  // longestWaitMs, then handles what came.
  void RunPass(int64_t longestWaitMs);
  // Handles one event (for tests that feed their own).
  void HandleEvent(const SDL_Event& event);
  // Handles what arrived (without waiting) and polls the pointer monitor.
  void ProcessPending();
  bool Closed() const { return fClosed; }
  int ExitCode() const { return fExitCode; }

  // Told each dialog the window shows, once it is drawn, with the window it
  // is in: the show's own while the show is on screen, else a window of its
  // own (tests drive dialogs through it).
  std::function<void(TDialogModel&, SDL_Window*)> OnDialogShown;
  // Told on every pass of the wait of a dialog over the show (tests look at
  // the screen there).
  std::function<void(TDialogModel&)> OnDialogWaiting;
  // The print dialog for a captured frame: modal, the show paused meanwhile
  // and its pause state restored after.
  void ShowPrintDialog(TRef<TBitmap> picture);

  // Before the first show opens: the engine's clock comes from here (tests).
  void SetTestClock(std::function<double()> clock) { fTestClock = std::move(clock); }

  SDL_Window* Window() const { return fWindow; }
  TVivShowViewer* Viewer() const { return fViewer.Get(); }
  TVivSource* Source() const { return fSource.Get(); }
  const TActionState& State() const { return fState; }
  const TWindowPlacement& Placement() const { return fPlacement; }
  bool FullScreen() const { return fPlacement.FullScreen; }
  // Whether the device may take the screen exclusively (set when a show opens).
  bool ExclusiveAllowed() const { return fExclusiveAllowed; }

  // --- TActionHost
  bool HasViewer() const override { return bool(fViewer); }
  bool OpenShowFile(const std::string& fileName, bool packageMode, bool timeGiven,
                    int64_t startValue, bool activate) override;
  void CloseWindow() override { fCloseRequested = true; }
  void SetExitCode(int code) override { fExitCode = code; }
  bool Navigate(const TVivActionInfo& action) override;
  int32_t CurrentSlideNumber() const override;
  bool LeaveTopmost() override;
  void RestoreTopmost() override;

  // --- TNavigationHost
  int32_t OpenDialogs() const override { return fState.OpenDialogs; }
  int64_t MillisecondsSinceCreation() const override;
  bool StartupMode() const override { return fCommandLine.StartupMode(); }
  TInputMappingClass* InputMapping() override { return fMapping.Get(); }
  const TSlideTimeline* Timeline() const override;
  bool EngineRunning() const override { return fViewer && fViewer->Running(); }
  bool EngineDialogOpen() const override;
  bool HeldAtBarrier() const override;
  void ClearBarrierHold() override;
  int64_t Position() const override { return fViewer ? fViewer->Position() : 0; }
  bool Paused() const override { return !fViewer || fViewer->Paused(); }
  void SetPaused(bool paused) override { SetPause(paused); }
  bool CursorHidden() const override { return fMonitor->CursorHidden(); }
  TCursorShape CursorShape() const { return fMonitor->Shape(); }
  bool PerformAction(const TVivActionInfo& action) override;
  void ShowEngineHelp() override;
  void CloseEngineDialog() override;
  void CapturePicture() override;
  void SetPosition(int64_t ms) override;
  void SetPause(bool paused) override;
  void SendMouse(TShiftState shift, int32_t x, int32_t y, int32_t button,
                 int32_t eventType) override;
  void SendMouseWithAction(TShiftState shift, int32_t x, int32_t y, int32_t button,
                           int32_t eventType, const TVivActionInfo& action) override;
  void UpdateCursor(int32_t x, int32_t y) override;

 private:
  void MakeViewer();
  void ApplyMode(int32_t width, int32_t height, WindowMode mode);
  // Over the show in its window when it is on screen, else in a window of its own.
  void RunModal(TDialogModel& dialog);
  bool ShowsTheShow() const;
  double DisplayScale() const;
  void SaveRequest(const TPrintRequest& request, bool onlyMainImage, const std::string& caption);
  // The file Save writes: from the desktop's file chooser portal, else from
  // the player's own dialog (the replacing of a file asked); none: cancelled.
  std::optional<std::string> ChooseSaveFile(const std::string& caption, const std::string& name,
                                            bool screenPicture);
  // While another program's dialog is up: the window's events, without its
  // input; true when the window is closing.
  bool WaitOutsideDialog();
  void ChangePrinter(const std::string& caption);
  // What the window manager's frame adds around the client area.
  TFrameExtra BorderFrame();
  void ToggleFullScreen();
  void UpdateClientSize();
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKeyEvent(const SDL_KeyboardEvent& event);
  void HandleButtonEvent(const SDL_MouseButtonEvent& event);
  void HandleWheelEvent(const SDL_MouseWheelEvent& event);
  void HandleCloseRequest();
  void SetCursorShape(TCursorShape shape);
  THoverState Hover() const;
  int64_t Now() const { return MillisecondsSinceCreation(); }

  const TPlayerCommandLine& fCommandLine;
  SDL_Window* fWindow = nullptr;
  TRef<TWindowTarget> fTarget;
  TOwnerJobs fJobs;
  uint32_t fReportEvent = 0;
  TRef<TVivShowViewer> fViewer;
  TRef<TInputMappingClass> fMapping;
  TRef<TMouseMonitor> fMonitor;
  TWheelAccumulator fWheel;
  bool fWheelNavigation = true;
  TActionState fState;
  TRef<TVivShowLocator> fShow;
  TRef<TVivSource> fSource;
  bool fExclusiveAllowed = false;
  TWindowRequest fRequest;  // the mode the show asked for
  TWindowPlacement fPlacement;
  bool fFrameKnown = false;          // the window manager has stated its frame
  bool fToggledFullScreen = false;  // a window show made full screen by F11
  bool fWindowedByUser = false;     // a full-screen show made a window by F11
  std::chrono::steady_clock::time_point fCreated;
  SDL_Cursor* fArrow = nullptr;
  SDL_Cursor* fHand = nullptr;
  bool fCloseRequested = false;
  bool fClosed = false;
  int fExitCode = 0;
  std::function<double()> fTestClock;
};

}  // namespace viv
