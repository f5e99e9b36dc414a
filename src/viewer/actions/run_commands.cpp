#include "viewer/actions/run_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/commands_storage.h"
#include "base/log.h"
#include "base/player_path.h"
#include "base/text.h"
#include "container/disk_path.h"
#include "viewer/message_box.h"

extern char** environ;

namespace viv {

const std::array<std::string_view, 37> ProhibitedCommands = {
    ">",        "at",       "attrib", "call",   "cmd",     "command", "copy",  "del",
    "deltree",  "erase",    "for",    "format", "fdisk",   "runonce", "move",  "net",
    "runas",    "net1",     "ren",    "rename", "replace", "rmdir",   "rd",    "recover",
    "regedit",  "rundll",   "qstart", "start",  "sys",     "type",    "xcopy", "regsrv",
    "regedt32", "regsvr32", "rcp",    "ftp",    "tftp"};

const std::array<std::string_view, 32> LinuxProhibitedCommands = {
    // shells
    "sh", "bash", "dash", "zsh", "ksh", "mksh", "csh", "tcsh", "fish", "busybox",
    // programs that start the program named in their arguments
    "env", "xargs", "nohup", "setsid", "sudo", "su", "pkexec", "doas", "runuser", "nice", "timeout",
    "stdbuf", "flatpak-spawn",
    // programs that destroy files or take their rights
    "rm", "rmdir", "mv", "dd", "shred", "mkfs", "chmod", "chown", "truncate"};

namespace {

constexpr std::string_view kDefaultOpener = "xdg-open";
constexpr std::string_view kWebPrefix = "http://";
constexpr std::string_view kSecureWebPrefix = "https://";
constexpr std::string_view kMailPrefix = "mailto:";
constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

std::mutex gOpenerLock;
std::string gOpener(kDefaultOpener);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trimming drops every control character and blank at either end.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, written C2 80 to C2 9F).
bool HasControlCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

// Drops the folder part and everything from the first ".".
std::string FileWord(std::string word) {
  for (char separator : {'\\', '/'}) {
    size_t last = word.rfind(separator);
    if (last != std::string::npos) word.erase(0, last + 1);
  }
  size_t dot = word.find('.');
  if (dot != std::string::npos) word.erase(dot);
  return word;
}

bool IsAddress(std::string_view program) {
  if (StartsWithText(program, kMailPrefix)) return true;
  size_t colon = program.find("://");
  // A single letter before it is a drive, not a scheme.
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(program[0]))) return false;
  for (char c : program.substr(0, colon)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return path;
  return JoinPath(buffer, path);
}

std::optional<std::string> FindInSearchPath(const std::string& name) {
  const char* variable = std::getenv("PATH");
  std::string_view search = variable && *variable ? variable : kDefaultSearchPath;
  while (true) {
    size_t colon = search.find(':');
    std::string folder(search.substr(0, colon));
    if (!folder.empty()) {
      std::string candidate = JoinPath(folder, name);
      if (IsExecutableFile(candidate)) return Absolute(candidate);
    }
    if (colon == std::string_view::npos) break;
    search.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// An executable file runs with the arguments; whatever else was found goes to
// the opener, which takes no arguments of ours.
TLaunch LaunchOf(const std::string& found, const TCommandParts& parts, std::string workingFolder) {
  std::string path = Absolute(found);
  if (IsExecutableFile(path)) return {path, parts.Arguments, std::move(workingFolder)};
  return {ShellOpener(), {path}, {}};
}

// Takes the window out of the topmost band for a start and puts it back when
// the start fails. Within the limits only: a start past them is skipped with
// a log line.
enum class TStartResult { Started, Failed, Skipped };
TStartResult StartFromOwner(const TLaunch& launch, std::string_view command, TCommandOwner* owner,
                            TStartLimiter& starts) {
  auto now = TStartLimiter::TClock::now();
  TStartLimiter::TVerdict verdict = starts.Check(now);
  if (verdict != TStartLimiter::TVerdict::Start) {
    LogLine(SkippedStartLine(verdict, command));
    return TStartResult::Skipped;
  }
  bool left = owner && owner->LeaveTopmost();
  TChildReaper::TEnded ended;
  auto pid = StartProcess(launch, &ended);
  if (!pid) {
    if (left) owner->RestoreTopmost();
    return TStartResult::Failed;
  }
  starts.Started(now, std::move(ended));
  return TStartResult::Started;
}

}  // namespace

std::string CommandWord(std::string_view command) {
  if (command.find('>') != std::string_view::npos) return ">";
  std::string text;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '@' || c == '|') continue;
    text += quoted && IsBlank(c) ? '_' : c;
  }
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return FileWord(LowerCase(std::string_view(text).substr(start, end - start)));
}

std::string ProgramWord(std::string_view program) { return FileWord(LowerCase(program)); }

bool IsProhibitedWord(std::string_view word) {
  auto listed = [word](const auto& list) {
    return std::find(list.begin(), list.end(), word) != list.end();
  };
  return listed(ProhibitedCommands) || listed(LinuxProhibitedCommands);
}

bool IsCommandAllowed(std::string_view command) {
  // Checked as it will be started: trimmed, so that a control character at
  // either end can neither end the word early nor vanish after the check.
  std::string_view text = Trim(command);
  if (HasControlCharacter(text)) return false;
  if (IsProhibitedWord(CommandWord(text))) return false;
  // The word above skips quotes; the program started is the quoted part.
  return !IsProhibitedWord(ProgramWord(SplitCommand(text).Program));
}

std::vector<std::string> SplitCommands(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return {std::string(text)};
  std::vector<std::string> commands;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') quoted = !quoted;
    if (i == text.size() || (text[i] == ',' && !quoted)) {
      commands.emplace_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return commands;
}

TCommandParts SplitCommand(std::string_view command) {
  std::string_view text = Trim(command);
  std::string_view program, rest;
  TCommandParts parts;
  if (!text.empty() && text.front() == '"') {
    parts.ProgramQuoted = true;
    size_t close = text.find('"', 1);
    program = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (close != std::string_view::npos) rest = text.substr(close + 1);
  } else {
    size_t space = text.find(' ');
    program = text.substr(0, space);
    if (space != std::string_view::npos) rest = text.substr(space + 1);
  }
  parts.Program = Trim(program);
  parts.Parameters = Trim(rest);
  parts.Arguments = TokenizeCommandLine(parts.Parameters);
  return parts;
}

void SetShellOpener(std::string program) {
  std::lock_guard lock(gOpenerLock);
  gOpener = program.empty() ? std::string(kDefaultOpener) : std::move(program);
}

std::string ShellOpener() {
  std::lock_guard lock(gOpenerLock);
  return gOpener;
}

std::optional<TLaunch> PlanCommand(std::string_view command, const std::string& baseFolder) {
  TCommandParts parts = SplitCommand(command);
  if (parts.Program.empty()) return std::nullopt;
  if (IsAddress(parts.Program)) return TLaunch{ShellOpener(), {parts.Program}, {}};

  std::string program = DiskPathOf(parts.Program);
  // As written: a bare name is a program in PATH or a file here.
  if (program.find('/') == std::string::npos) {
    if (auto found = FindInSearchPath(program)) return TLaunch{*found, parts.Arguments, {}};
  }
  if (auto found = FindDiskPath(program)) return LaunchOf(*found, parts, {});
  if (baseFolder.empty()) return std::nullopt;
  // The file name in the base folder, started there.
  if (auto found = FindDiskPath(JoinPath(baseFolder, LastComponent(program))))
    return LaunchOf(*found, parts, baseFolder);
  // The program text below the base folder.
  std::string_view relative = program;
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (auto found = FindDiskPath(JoinPath(baseFolder, std::string(relative))))
    return LaunchOf(*found, parts, {});
  return std::nullopt;
}

bool IsLaunchAllowed(const TLaunch& launch) {
  if (IsProhibitedWord(ProgramWord(launch.Program))) return false;
  // A link with an ordinary name may lead to a shell.
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(launch.Program, error);
  return error || !IsProhibitedWord(ProgramWord(target.filename().string()));
}

std::optional<pid_t> StartProcess(const TLaunch& launch, TChildReaper::TEnded* ended) {
  std::vector<std::string> words;
  words.push_back(launch.Program);
  words.insert(words.end(), launch.Arguments.begin(), launch.Arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The child gets no input of ours and none of our open files (the window's
  // connection, the sound device, show packages).
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
  if (!launch.WorkingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&files, launch.WorkingFolder.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  // Blocked or ignored signals survive exec: the child starts with defaults.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Its own process group: a Ctrl+C meant for the player does not end it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  int error = posix_spawnp(&pid, launch.Program.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) {
    LogLine("Cannot start " + launch.Program + " (" + std::strerror(error) + ")");
    return std::nullopt;
  }
  TChildReaper::TEnded watched = ChildReaper().Watch(pid);
  if (ended) *ended = std::move(watched);
  return pid;
}

namespace {

// A command of an action text and how it is started (none: nowhere found).
struct TPlannedCommand {
  std::string Command;
  std::optional<TLaunch> Launch;
};

// The text's commands (the first kMaxCommandsPerText, empty ones left out),
// each planned on the disk; none, and the prohibited-command message shown,
// when any of them is prohibited as written or as found.
std::optional<std::vector<TPlannedCommand>> PlanText(std::string_view text,
                                                     const std::string& baseFolder) {
  std::vector<std::string> commands = SplitCommands(text);
  auto refuse = [] {
    ShowMessageBox("", kProhibitedCommandMessage);
    return std::nullopt;
  };
  if (!std::all_of(commands.begin(), commands.end(),
                   [](const std::string& command) { return IsCommandAllowed(command); }))
    return refuse();
  if (commands.size() > kMaxCommandsPerText) {
    LogLine("Only the first " + std::to_string(kMaxCommandsPerText) + " of " +
            std::to_string(commands.size()) + " commands are run");
    commands.resize(kMaxCommandsPerText);
  }
  // Every start is planned and checked before the first: what is found on the
  // disk is what runs, and a prohibited one anywhere runs none.
  std::vector<TPlannedCommand> planned;
  for (std::string& command : commands) {
    if (SplitCommand(command).Program.empty()) continue;
    std::optional<TLaunch> launch = PlanCommand(command, baseFolder);
    if (launch && !IsLaunchAllowed(*launch)) return refuse();
    planned.push_back({std::move(command), std::move(launch)});
  }
  return planned;
}

}  // namespace

TRunReport RunCommands(std::string_view text, const std::string& baseFolder, TCommandOwner* owner,
                       TStartLimiter& starts) {
  TRunReport report;
  auto planned = PlanText(text, baseFolder);
  if (!planned) {
    report.Allowed = false;
    return report;
  }
  for (const TPlannedCommand& command : *planned) {
    if (!command.Launch) {
      LogLine("Cannot find " + command.Command);
      ++report.Failed;
      continue;
    }
    switch (StartFromOwner(*command.Launch, command.Command, owner, starts)) {
      case TStartResult::Started: ++report.Started; break;
      case TStartResult::Failed: ++report.Failed; break;
      case TStartResult::Skipped: ++report.Skipped; break;
    }
  }
  return report;
}

TRunReport QueueCommands(std::string_view text, const std::string& baseFolder,
                         TRunAtExitList& list) {
  TRunReport report;
  auto planned = PlanText(text, baseFolder);
  if (!planned) {
    report.Allowed = false;
    return report;
  }
  for (TPlannedCommand& command : *planned) {
    if (!command.Launch) {
      LogLine("Cannot find " + command.Command);
      ++report.Failed;
      continue;
    }
    list.Add(std::move(*command.Launch));
    ++report.Started;
  }
  return report;
}

std::string WebSiteAddress(std::string_view text) {
  if (text.starts_with(kWebPrefix) || text.starts_with(kSecureWebPrefix)) return std::string(text);
  return std::string(kWebPrefix) + std::string(text);
}

std::string EmailAddress(std::string_view text) {
  if (text.starts_with(kMailPrefix)) return std::string(text);
  return std::string(kMailPrefix) + std::string(text);
}

bool OpenAddress(std::string_view address, TCommandOwner* owner, TStartLimiter& starts) {
  return StartFromOwner({ShellOpener(), {std::string(address)}, {}}, address, owner, starts) ==
         TStartResult::Started;
}

void TRunAtExitList::Add(TLaunch launch) {
  std::lock_guard lock(fLock);
  fLaunches.push_back(std::move(launch));
}

int TRunAtExitList::RunAll() {
  std::vector<TLaunch> launches;
  {
    std::lock_guard lock(fLock);
    launches.swap(fLaunches);
  }
  int started = 0;
  for (const TLaunch& launch : launches)
    if (StartProcess(launch)) ++started;
  return started;
}

TRunAtExitList& RunAtExitPrograms() {
  static TRunAtExitList list;
  return list;
}

}  // namespace viv
