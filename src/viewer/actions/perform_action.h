// The main window's dispatch of actions.
//
// How the main window uses this folder: it keeps one TActionState and
// implements TActionHost (Navigate hands the navigation kinds to
// PerformNavigation of the input handlers). Keys, mouse and its own requests
// call PerformAction with TActionSource::Window, engine action reports with
// TActionSource::Engine; its close request asks CloseQuery, engine position
// reports go to ShowPositionReported, OpenShowFile ends with NoteShowOpened,
// and the player's end starts RunAtExitPrograms().RunAll().
#pragma once

#include "show/action_info.h"
#include "viewer/actions/action_state.h"

namespace viv {

enum class TActionSource {
  Window,  // keys, mouse, the close request, the run stack
  Engine,  // clicked objects and the navigation bar
};

// Performs the action. False when it is ignored: dialogs are open, there is
// no viewer, it comes from the engine while another action from the engine is
// being performed, or it is not the main window's (kinds 15, 17, 18). A show
// change reports whether the other show opened.
bool PerformAction(TActionState& state, TActionHost& host, const TVivActionInfo& action,
                   TActionSource source = TActionSource::Window);

}  // namespace viv
