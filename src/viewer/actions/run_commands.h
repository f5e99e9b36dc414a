// Running the programs, documents and addresses that actions name.
//
// Nothing is ever run through a shell: programs are started with
// posix_spawnp, documents, folders and addresses are handed to the desktop's
// opener (xdg-open), itself started the same way. One reaper waits for them
// all.
#pragma once

#include <sys/types.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/actions/child_reaper.h"
#include "viewer/actions/start_limiter.h"

namespace viv {

inline constexpr std::string_view kProhibitedCommandMessage =
    "Command line contains prohibited command and will not be performed.";

// The command words a show may never run.
extern const std::array<std::string_view, 37> ProhibitedCommands;
// Their counterparts here: shells, programs that run another program, and
// programs that destroy files or their rights. "mkfs.ext4" and the like are
// "mkfs" once cut at the ".".
extern const std::array<std::string_view, 32> LinuxProhibitedCommands;

// The word that names what a command runs: ">" for any redirection, else the
// first word (quoted blanks kept in it), lower case, without its folder and
// without anything from its first ".".
std::string CommandWord(std::string_view command);
// The word a program's path names: its file name whatever its folder, lower
// case, without anything from its first ".".
std::string ProgramWord(std::string_view program);
bool IsProhibitedWord(std::string_view word);
// False for a prohibited command word or program word, and for any control
// character within the command (blanks and controls at either end are
// trimmed before a start, as here).
bool IsCommandAllowed(std::string_view command);

// A text without a comma is one command; otherwise it is split at the commas
// outside double quotes and every piece is trimmed.
std::vector<std::string> SplitCommands(std::string_view text);

struct TCommandParts {
  std::string Program;  // without its enclosing double quotes
  bool ProgramQuoted = false;
  std::string Parameters;  // trimmed, as written
  // The parameters as a user reads them: blanks separate outside double
  // quotes, the quotes themselves are dropped.
  std::vector<std::string> Arguments;
};

// A command that starts with a double quote names its program in the quoted
// part; otherwise the program ends at the first blank.
TCommandParts SplitCommand(std::string_view command);

// One process to start.
struct TLaunch {
  std::string Program;  // a path, or a bare name looked up in PATH
  std::vector<std::string> Arguments;
  std::string WorkingFolder;  // empty: the player's own
  bool operator==(const TLaunch&) const = default;
};

// The desktop's opener for documents, folders and addresses; "xdg-open"
// unless set otherwise.
void SetShellOpener(std::string program);
std::string ShellOpener();

// How a command is started, looked up on the disk: the program as written
// (a path, or a bare name in PATH), then its file name in the base folder
// (started there), then the base folder joined with the program text. An
// executable file is started with the arguments; anything else found (a
// document, a folder) and every address ("scheme://...", "mailto:...") goes to
// the opener. None when the program is nowhere.
std::optional<TLaunch> PlanCommand(std::string_view command, const std::string& baseFolder);

// False when what the plan starts is a prohibited program: by its own file
// name, or by the name of the file a link leads to.
bool IsLaunchAllowed(const TLaunch& launch);

// Starts the process with a clean signal state, without our open files and in
// its own process group, and does not wait for it; the reaper takes it, and
// ended tells when it has ended. None (and a log line) when it cannot be
// started.
std::optional<pid_t> StartProcess(const TLaunch& launch, TChildReaper::TEnded* ended = nullptr);

// The window that programs are started from.
class TCommandOwner {
 public:
  virtual ~TCommandOwner() = default;
  // Takes the window out of the always-on-top band so that what is started
  // can show above it; true when it was there.
  virtual bool LeaveTopmost() = 0;
  virtual void RestoreTopmost() = 0;
};

// An action text is show data: it starts at most this many programs.
inline constexpr size_t kMaxCommandsPerText = 32;

struct TRunReport {
  bool Allowed = true;  // false: a prohibited command, nothing was run
  int Started = 0;
  int Failed = 0;
  int Skipped = 0;  // past the limits of starts
};

// Runs the commands of the text in turn (the first kMaxCommandsPerText) within
// the limits of starts, or, when any of them is prohibited as written or as
// found on the disk, shows the prohibited-command message and runs none.
TRunReport RunCommands(std::string_view text, const std::string& baseFolder, TCommandOwner* owner,
                       TStartLimiter& starts);

class TRunAtExitList;

// As RunCommands, but what would start is queued on the list instead (counted
// as started); the prohibited-command check and message come at once.
TRunReport QueueCommands(std::string_view text, const std::string& baseFolder,
                         TRunAtExitList& list);

// The address a web-site action opens: "http://" is put in front unless it
// starts with "http://" or "https://".
std::string WebSiteAddress(std::string_view text);
// The address an e-mail action opens: "mailto:" in front unless it is there.
std::string EmailAddress(std::string_view text);
// Hands the address to the opener, within the limits of starts.
bool OpenAddress(std::string_view address, TCommandOwner* owner, TStartLimiter& starts);

// Programs to start once when the player ends.
class TRunAtExitList {
 public:
  void Add(TLaunch launch);
  // Starts every registered program once, errors ignored, and forgets them;
  // returns how many started.
  int RunAll();

 private:
  std::mutex fLock;
  std::vector<TLaunch> fLaunches;
};

TRunAtExitList& RunAtExitPrograms();

}  // namespace viv
