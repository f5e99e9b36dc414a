/*
 * Routes an action to the main window's handling. PerformAction ignores actions while dialogs are
 * open or there is no viewer. It passes window actions straight on and guards engine actions
 * against re-entry with the InAction flag. Dispatch then maps each kind to a host call, a command
 * runner or a show change, and returns false for the kinds it does not handle.
 */
#include "viewer/actions/perform_action.h"

#include "viewer/actions/run_commands.h"
#include "viewer/actions/show_change.h"

namespace viv {
namespace {

constexpr int kDialogExitCode = 1;

bool Dispatch(TActionState& state, TActionHost& host, const TVivActionInfo& action) {
  switch (action.ActionKind) {
    case TActionKind::Exit:
      // The flag is set before CloseWindow, which asks CloseQuery, so it is already in place while
      // that query runs.
      state.ClosingByRequest = true;
      host.CloseWindow();
      return true;
    case TActionKind::PrevSlide:
    case TActionKind::NextSlide:
    case TActionKind::Help:
    case TActionKind::Pause:
    case TActionKind::Print:
    case TActionKind::GotoSlide:
    case TActionKind::Stop:
    case TActionKind::GotoPosition: return host.Navigate(action);
    case TActionKind::OpenWebSite:
      OpenAddress(WebSiteAddress(action.Text), &host, state.ProgramStarts);
      return true;
    case TActionKind::WriteEmail:
      OpenAddress(EmailAddress(action.Text), &host, state.ProgramStarts);
      return true;
    case TActionKind::RunApp:
      RunCommands(action.Text, CommandBaseFolder(state), &host, state.ProgramStarts);
      return true;
    case TActionKind::RunAppAndExit:
      // The programs start once the show has stopped and its sound is gone
      // (or at once, should the window stay open for another show).
      host.CloseWindow();
      // Queued programs are started later by RunAtExitPrograms().RunAll() at the player's end.
      QueueCommands(action.Text, CommandBaseFolder(state), RunAtExitPrograms());
      return true;
    case TActionKind::RunPresentation:
    case TActionKind::RunPresentationAndReturn: return OpenOtherShow(state, host, action);
    case TActionKind::CloseDialog:
      state.ClosingByRequest = true;
      // The exit code is set before the close request, so it is in place when the window closes.
      host.SetExitCode(kDialogExitCode);
      host.CloseWindow();
      return true;
    default: return false;
  }
}

}  // namespace

bool PerformAction(TActionState& state, TActionHost& host, const TVivActionInfo& action,
                   TActionSource source) {
  if (state.OpenDialogs > 0 || !host.HasViewer()) return false;
  // Window actions bypass the InAction guard and leave the flag as it is, so they run even during
  // an engine action.
  if (source == TActionSource::Window) return Dispatch(state, host, action);
  if (state.InAction) return false;
  state.InAction = true;
  // The destructor clears InAction on every way out of Dispatch, an exception included, so later
  // engine actions are not refused for good.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{state.InAction};
  return Dispatch(state, host, action);
}

}  // namespace viv
