/*
 * Turns a show request from an action into a file on disk, checks that it is a show of the
 * player's version, and opens it, optionally saving a command line that brings the current show
 * back. A window close goes through CloseQuery, which asks CloseAction whether the exit program, a
 * saved return or nothing runs instead. ShowPositionReported and OpenOtherShow set the
 * ClosingByRequest and EndReached flags in the shared TActionState that CloseAction reads.
 * CloseQuery clears both flags before it acts.
 */
#include "viewer/actions/show_change.h"

#include <unistd.h>

#include "base/log.h"
#include "base/player_path.h"
#include "base/text.h"
#include "container/disk_path.h"
#include "container/show_locator.h"
#include "container/viv_unpack.h"
#include "viewer/command_line.h"
#include "viewer/message_box.h"
#include "viewer/show_loading.h"

namespace viv {
namespace {

constexpr std::string_view kShowExtension = ".vxshow";
// RunAppOnExit value that makes the exit text a show to open; any other positive value runs the
// text as commands.
constexpr int32_t kExitProgramOpensShow = 2;

bool IsPreviewFile(const TActionState& state, const std::string& file) {
  return state.PreviewMode && !state.PreviewFile.empty() &&
         DiskPathOf(file) == DiskPathOf(state.PreviewFile);
}

// The name of the player a previewed project stands for, as the replace pair
// holds it, or empty.
std::string ReplacedName(const std::string& name) {
  TReplacePair pair = ReplacePair();
  if (pair.ProjectFile.empty() || !SameText(DiskPathOf(pair.ExecutableName), DiskPathOf(name)))
    return {};
  return pair.ExecutableName;
}

// The show keeps its file name while the working folder may change.
std::string Absolute(const std::string& path) {
  // An empty or already absolute path is kept, and it stays relative when the working folder
  // cannot be read.
  if (path.empty() || path.front() == '/') return path;
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return path;
  return JoinPath(buffer, path);
}

// The candidate as found on the disk, or its ".vxshow" sibling.
std::optional<std::string> ExistingShow(const std::string& candidate) {
  // The name as given is tried before its ".vxshow" sibling, so a file of exactly that name wins.
  for (const std::string& name :
       {candidate, ChangeExtension(candidate, std::string(kShowExtension))}) {
    std::string resolved = ResolveShowFile(name);
    auto found = FindDiskPath(resolved);
    if (!found) continue;
    // A bundle is opened by its own name; a plain file by its name on disk.
    return Absolute(resolved == name ? *found : name);
  }
  return std::nullopt;
}

void ReplaceAll(std::string& text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
}

// Clears a flag when the scope ends, also by an exception.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TFlagScope() { fFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& fFlag;
};

}  // namespace

// The unnamed item 0 is taken as the file; "b.vxshow -time 5000" gives TimeGiven and StartValue
// 4999, while a missing, zero or unreadable "-slide" without "-time" gives 0.
TShowRequest ParseShowRequest(std::string_view commandLine) {
  std::vector<std::string> tokens = TokenizeCommandLine(commandLine);
  TPlayerCommandLine parsed(tokens);
  TShowRequest request;
  if (const std::string* file = parsed.Switches().Item("", 0)) request.File = *file;
  request.TimeGiven = parsed.TimeGiven();
  request.StartValue = request.TimeGiven ? parsed.StartTime() : parsed.StartSlide().value_or(0);
  return request;
}

std::string OtherShowFile(const TActionState& state, std::string_view requested) {
  std::string name(requested);
  // Every "/" becomes "\" first, so DiskPathOf gets both kinds of separator in one form.
  ReplaceAll(name, '/', '\\');
  if (std::string replaced = ReplacedName(name); !replaced.empty()) return replaced;
  std::string path = DiskPathOf(name);
  if (path.empty() || IsPreviewFile(state, path)) return path;
  if (auto found = ExistingShow(path)) return *found;
  // An absolute name that was not found is not searched below other folders.
  if (path.front() == '/') return path;

  std::vector<std::string> folders;
  if (!state.Show.ExeFileName.empty())
    folders.push_back(FolderOf(DiskPathOf(state.Show.ExeFileName)));
  // Shows that name their neighbours are found beside the playing one, wherever
  // the player was started from.
  if (!state.ShowFolder.empty()) folders.push_back(state.ShowFolder);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (auto found = ExistingShow(JoinPath(folder, path))) return *found;
  }
  // When the name is found nowhere it comes back unchanged, so OtherShowProblem can report it by
  // that name.
  return path;
}

std::optional<std::string> OtherShowProblem(const TActionState& state, const std::string& file) {
  // The previewed project is no package; the replace pair opens it too.
  if (IsPreviewFile(state, file) || !ReplacedName(file).empty()) return std::nullopt;
  std::string resolved = ResolveShowFile(file);
  std::string version;
  // A failed probe is told apart by whether the file exists (not a show or damaged, or not found);
  // the version must equal the playing show's version exactly.
  if (!ProbeShowFile(resolved, &version)) {
    std::string_view message = DiskFileExists(resolved) ? kNotAShowMessage : kShowNotFoundMessage;
    return std::string(message) + "\r" + file;
  }
  if (version != state.Show.Version) return std::string(kVersionMismatchMessage) + "\r" + file;
  return std::nullopt;
}

// "/s/a.vxshow" and 7 give "\"/s/a.vxshow\" -slide 7", which ParseShowRequest reads back when the
// return item is opened at close.
std::string ReturnCommandLine(const std::string& currentShowFile, int32_t slideNumber) {
  return "\"" + currentShowFile + "\" -slide " + std::to_string(slideNumber);
}

bool OpenOtherShow(TActionState& state, TActionHost& host, const TVivActionInfo& action) {
  bool returning = action.ActionKind == TActionKind::RunPresentationAndReturn;
  TShowRequest request = ParseShowRequest(action.Text);
  std::string file = OtherShowFile(state, request.File);
  if (auto problem = OtherShowProblem(state, file)) {
    ShowMessageBox(kErrorTitle, *problem);
    return false;
  }
  LogLine(std::string(kOpenShowLogPrefix) + file);

  std::optional<TRunStackItem> item;
  // The return line is built before the open, while the current file and slide still belong to the
  // show being left, and it is pushed only if the open succeeds.
  if (returning)
    item = TRunStackItem{ReturnCommandLine(state.CurrentShowFile, host.CurrentSlideNumber())};
  bool wasPaused = host.Paused();
  if (host.OpenShowFile(file, !IsPreviewFile(state, file), request.TimeGiven, request.StartValue,
                        true)) {
    if (item) state.RunStack.push_back(std::move(*item));
    host.SetPaused(false);
    return true;
  }
  // A failed return action keeps the current show with its old pause state; a failed plain switch
  // ends the player through a requested close.
  if (returning) {
    host.SetPaused(wasPaused);
  } else {
    state.ClosingByRequest = true;
    host.CloseWindow();
  }
  return false;
}

TCloseAction CloseAction(const TActionState& state) {
  int32_t mode = state.Show.RunAppOnExit;
  // The exit program runs only for exits the show asked for, and, unless the
  // show says otherwise, only once its end was reached.
  if (state.Show.RunAppOnExitIfLastSlide && !state.EndReached) mode = 0;
  if (!state.ClosingByRequest) mode = 0;
  // With RunAppOnExit 2 a requested close opens the exit text as a show, and with 1 it runs it as
  // commands; an empty text falls through to the run stack.
  if (mode > 0 && !state.Show.RunAppOnExitText.empty()) {
    TActionKind kind =
        mode == kExitProgramOpensShow ? TActionKind::RunPresentation : TActionKind::RunApp;
    return {{kind, 0, state.Show.RunAppOnExitText}, false};
  }
  if (state.ClosingByRequest && !state.RunStack.empty())
    return {{TActionKind::RunPresentation, 0, state.RunStack.back().CommandLine}, true};
  return {};
}

bool CloseQuery(TActionState& state, TActionHost& host) {
  if (state.Closing || state.OpenDialogs > 0) return false;
  if (!state.ShowLoaded) return true;
  TFlagScope closing(state.Closing);

  TCloseAction close = CloseAction(state);
  // The flags are cleared before the action runs, so a later close counts as requested only if it
  // is set anew.
  state.ClosingByRequest = false;
  state.EndReached = false;
  if (close.FromRunStack) state.RunStack.pop_back();

  bool opened = false;
  if (close.Action.ActionKind == TActionKind::RunPresentation)
    opened = OpenOtherShow(state, host, close.Action);
  else if (close.Action.ActionKind == TActionKind::RunApp)
    RunCommands(close.Action.Text, CommandBaseFolder(state), &host, state.ProgramStarts);
  // Running the exit program still lets the player end; only an opened show cancels the close.
  return !opened;
}

void ShowPositionReported(TActionState& state, TActionHost& host, bool finished) {
  // Both flags are set so that CloseAction treats this as a requested exit with the end reached.
  if (!finished || !state.Show.CloseAtEnd) return;
  state.EndReached = true;
  state.ClosingByRequest = true;
  host.CloseWindow();
}

}  // namespace viv
