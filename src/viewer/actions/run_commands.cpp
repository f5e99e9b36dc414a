#include "viewer/actions/run_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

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

void ReapWhenDone(pid_t pid) {
  // One waiter per child: waiting for any child would take the exit status
  // of processes other parts of the player wait for.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    LogLine(std::string("No waiter for a started program: ") + e.what());
  }
}

// Takes the window out of the topmost band for a start and puts it back when
// the start fails.
std::optional<pid_t> StartFromOwner(const TLaunch& launch, TCommandOwner* owner) {
  bool left = owner && owner->LeaveTopmost();
  auto pid = StartProcess(launch);
  if (!pid && left) owner->RestoreTopmost();
  return pid;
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
  std::string word = LowerCase(std::string_view(text).substr(start, end - start));
  for (char separator : {'\\', '/'}) {
    size_t last = word.rfind(separator);
    if (last != std::string::npos) word.erase(0, last + 1);
  }
  size_t dot = word.find('.');
  if (dot != std::string::npos) word.erase(dot);
  return word;
}

bool IsCommandAllowed(std::string_view command) {
  std::string word = CommandWord(command);
  for (std::string_view prohibited : ProhibitedCommands)
    if (word == prohibited) return false;
  return true;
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

std::optional<pid_t> StartProcess(const TLaunch& launch) {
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
  ReapWhenDone(pid);
  return pid;
}

TRunReport RunCommands(std::string_view text, const std::string& baseFolder, TCommandOwner* owner) {
  TRunReport report;
  std::vector<std::string> commands = SplitCommands(text);
  for (const std::string& command : commands) {
    if (!IsCommandAllowed(command)) {
      ShowMessageBox("", kProhibitedCommandMessage);
      report.Allowed = false;
      return report;
    }
  }
  if (commands.size() > kMaxCommandsPerText) {
    LogLine("Only the first " + std::to_string(kMaxCommandsPerText) + " of " +
            std::to_string(commands.size()) + " commands are run");
    commands.resize(kMaxCommandsPerText);
  }
  for (const std::string& command : commands) {
    if (SplitCommand(command).Program.empty()) continue;
    auto launch = PlanCommand(command, baseFolder);
    if (!launch) {
      LogLine("Cannot find " + command);
      ++report.Failed;
      continue;
    }
    if (StartFromOwner(*launch, owner))
      ++report.Started;
    else
      ++report.Failed;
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

bool OpenAddress(std::string_view address, TCommandOwner* owner) {
  return StartFromOwner({ShellOpener(), {std::string(address)}, {}}, owner).has_value();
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
