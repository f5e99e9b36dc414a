// Opening another show, returning to the one left, and what closing the window
// does instead of ending the player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "show/action_info.h"
#include "viewer/actions/action_state.h"

namespace viv {

inline constexpr std::string_view kShowNotFoundMessage = "VivShow File not Found:";
inline constexpr std::string_view kNotAShowMessage =
    "Not VivShow Executable File or File Corrupted:";
inline constexpr std::string_view kVersionMismatchMessage = "VivShow ExeFile Version Mismatch:";
inline constexpr std::string_view kOpenShowLogPrefix = "Open show: ";

// The show an action names, written as a command line: the first value is the
// file, "-slide n" or "-time t" the start.
struct TShowRequest {
  std::string File;
  bool TimeGiven = false;
  int64_t StartValue = 0;  // time in ms when TimeGiven, else the slide number
  bool operator==(const TShowRequest&) const = default;
};
TShowRequest ParseShowRequest(std::string_view commandLine);

// The file to open for a requested name ("/" and "\" both separate folders):
// the name itself, else it below the folder of the project's "opt_exefn", else
// below the show folder, the first that exists (or a ".vxshow" file in its
// place). The unchanged name when none exists.
std::string OtherShowFile(const TActionState& state, std::string_view requested);

// Why the file cannot be opened (message text with the name), or none.
std::optional<std::string> OtherShowProblem(const TActionState& state, const std::string& file);

// The command line that brings the current show back at the given slide.
std::string ReturnCommandLine(const std::string& currentShowFile, int32_t slideNumber);

// Kinds 12 and 14. True when the other show opened.
bool OpenOtherShow(TActionState& state, TActionHost& host, const TVivActionInfo& action);

// The action that closing performs instead of only ending (kind 0: none).
struct TCloseAction {
  TVivActionInfo Action;
  bool FromRunStack = false;  // the run stack's top item is taken
};
TCloseAction CloseAction(const TActionState& state);

// The close request of the window: may run the exit program, open another
// show or return to the previous one. True when the player may end (the
// window then disconnects the viewer, stops the engine, waits 300 ms and
// ends); false when the close is ignored (dialogs open, a close already
// running) or cancelled because a show opened.
bool CloseQuery(TActionState& state, TActionHost& host);

// A position report of the engine: a finished show in "close" mode closes.
void ShowPositionReported(TActionState& state, TActionHost& host, bool finished);

}  // namespace viv
