/*
 * Tests for the command-running actions. Each command line goes through several steps: the program
 * word is taken out and checked against two refusal lists and a control-character rule; the text
 * is split at commas into commands, and each command into a program and its arguments; each
 * command is planned into a TLaunch using PATH and a base folder; and it is started through a
 * TStartLimiter that caps starts per second and children alive. StartProcess, ChildReaper and
 * TRunAtExitList cover spawning and reaping. The RunCommandsTest fixture sends messages to stderr
 * so tests can capture them, points the shell opener at a scratch file, and puts PATH back
 * afterwards.
 */
#include "viewer/actions/run_commands.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "support/scratch_folder.h"
#include "viewer/actions/action_test_support.h"

namespace viv {
namespace {

using test::ReadText;
using test::WaitForFile;
using test::WriteExecutable;

// The cases pin the word rule. Leading blanks and "@" are skipped, and quotes are dropped, with
// the blanks inside them becoming "_". The last part after "/" or "\" is kept, everything from its
// first "." is cut, "|" is removed, and the result is lowercased. A ">" in the text makes the word
// ">", as the redirect cases show.
TEST(CommandWordTest, FindsTheWordThatNamesTheProgram) {
  struct TCase {
    const char* Command;
    const char* Word;
  };
  const TCase cases[] = {
      {"cmd /c del x", "cmd"},
      {"C:\\WINDOWS\\system32\\CMD.EXE", "cmd"},
      {"\"C:\\Program Files\\Viewer\\view.exe\" pic.jpg", "view"},
      // Quoted blanks stay inside the word.
      {"\"C:\\Program Files\\format.exe\"", "format"},
      {"\"my cmd\" x", "my_cmd"},
      {"\"a b\\c d\\e f.exe\" x", "e_f"},
      {"  \tnotepad.exe readme.txt", "notepad"},
      {"REGSVR32\t/s x.dll", "regsvr32"},
      {"@echo off", "echo"},
      {"@\"del\" x", "del"},
      {"dir > out.txt", ">"},
      {">", ">"},
      // "|" is dropped, not a separator.
      {"notepad|format c:", "notepadformat"},
      {"c:/tools/XCOPY.exe a b", "xcopy"},
      {"c:\\a/b\\Format.com", "format"},
      {"c:/a\\b/del.exe", "del"},
      {"tool.v2.exe", "tool"},
      {"start.bat", "start"},
      {"/usr/bin/touch /tmp/x", "touch"},
      {"", ""},
      {" \t ", ""},
  };
  // The command is streamed into the failure message so a broken case names itself.
  for (const auto& c : cases) EXPECT_EQ(CommandWord(c.Command), c.Word) << c.Command;
}

// Each listed word must be refused as a bare word, upper case with ".EXE", under a Windows folder
// with ".com", quoted under a Unix path, and after " @". The word with "x" appended must pass,
// which shows that whole words are matched, not prefixes.
TEST(CommandWordTest, EveryProhibitedWordIsRefusedInEveryForm) {
  const std::vector<std::string_view> expected = {
      ">",        "at",       "attrib", "call",   "cmd",     "command", "copy",  "del",
      "deltree",  "erase",    "for",    "format", "fdisk",   "runonce", "move",  "net",
      "runas",    "net1",     "ren",    "rename", "replace", "rmdir",   "rd",    "recover",
      "regedit",  "rundll",   "qstart", "start",  "sys",     "type",    "xcopy", "regsrv",
      "regedt32", "regsvr32", "rcp",    "ftp",    "tftp"};
  // Comparing whole vectors pins both the count and the order of the list, so any change to it
  // must also change this expectation.
  EXPECT_EQ(std::vector<std::string_view>(ProhibitedCommands.begin(), ProhibitedCommands.end()),
            expected);
  for (std::string_view word : expected) {
    std::string w(word);
    std::string upper;
    // std::toupper is given an unsigned char because passing a negative char value is undefined.
    for (char c : w) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& command : {w, upper + ".EXE /x", "C:\\Windows\\" + w + ".com",
                                       "\"/usr/sbin/" + w + "\" a b", " @" + w}) {
      EXPECT_FALSE(IsCommandAllowed(command)) << command;
    }
    // ">x" still holds ">", so it would still be refused and is left out of the allowed check.
    if (word != ">") {
      EXPECT_TRUE(IsCommandAllowed(w + "x")) << w;
    }
  }
  // "formats.exe" passes because its word is "formats", and "\"my cmd\"" passes because its word
  // is "my_cmd".
  for (const char* allowed : {"notepad", "/usr/bin/touch a", "\"my cmd\"", "formats.exe"})
    EXPECT_TRUE(IsCommandAllowed(allowed)) << allowed;
}

TEST(CommandWordTest, ControlCharactersAreRefused) {
  // Each of these would end the checked word early or vanish once trimmed,
  // and start the program before it.
  const std::string refused[] = {
      "cmd\x01 /c x",
      std::string("cmd\0 /c x", 9),
      "rename\x01 a b",
      "cmd\x01",
      "notepad\x7f x",
      "note\tpad",
      "sh\r\n-c x",
      // U+0085, a C1 control, in UTF-8.
      "note\xC2\x85pad",
  };
  for (const std::string& command : refused) EXPECT_FALSE(IsCommandAllowed(command)) << command;
  // Blanks and controls at either end are trimmed before the start, and then
  // what is left is checked.
  EXPECT_TRUE(IsCommandAllowed("\tnotepad.exe readme.txt\r\n"));
  // Once the leading controls are trimmed, the word is "cmd" and the command is refused.
  EXPECT_FALSE(IsCommandAllowed("\x01\x02 cmd /c x"));
  // UTF-8 bytes that form no control character pass, unlike the C1 control case above.
  EXPECT_TRUE(IsCommandAllowed("caf\xC3\xA9 x"));
}

// The word for "\"cmd\"x /c" is "cmdx", which is not listed, yet the program started would be
// "cmd". The refusal here shows the quoted program is checked as well.
TEST(CommandWordTest, TheProgramStartedIsTheWordChecked) {
  // The word skips quotes; the program started is the quoted part alone.
  for (const char* command : {"\"cmd\"x /c", "\"/bin/sh\"x -c y", "\"rm\" -rf x"})
    EXPECT_FALSE(IsCommandAllowed(command)) << command;
  EXPECT_TRUE(IsCommandAllowed("\"my tool\" x"));
}

// Each Linux word is refused with arguments, under /bin, as "./word", as a quoted path and with a
// ".static" suffix. The suffix case works because the word is cut at its first ".".
TEST(CommandWordTest, LinuxShellsLaunchersAndDestroyersAreRefused) {
  const std::vector<std::string_view> expected = {
      "sh",     "bash",    "dash",    "zsh",   "ksh",     "mksh",   "csh",           "tcsh",
      "fish",   "busybox", "env",     "xargs", "nohup",   "setsid", "sudo",          "su",
      "pkexec", "doas",    "runuser", "nice",  "timeout", "stdbuf", "flatpak-spawn", "rm",
      "rmdir",  "mv",      "dd",      "shred", "mkfs",    "chmod",  "chown",         "truncate"};
  EXPECT_EQ(
      std::vector<std::string_view>(LinuxProhibitedCommands.begin(), LinuxProhibitedCommands.end()),
      expected);
  for (std::string_view word : expected) {
    std::string w(word);
    for (const std::string& command : {w + " -c x", "/bin/" + w + " x", "./" + w,
                                       "\"/usr/local/bin/" + w + "\" a", w + ".static"})
      EXPECT_FALSE(IsCommandAllowed(command)) << command;
    EXPECT_TRUE(IsCommandAllowed(w + "x")) << w;
  }
  // "mkfs.ext4" reduces to "mkfs". "env cmd /c x" is refused on "env" alone.
  for (const char* refused : {"mkfs.ext4 /dev/sda1", "/sbin/MKFS.VFAT x", "sh -c \"touch x\"",
                              "env cmd /c x", "/bin/bash -c x"})
    EXPECT_FALSE(IsCommandAllowed(refused)) << refused;
  // Names that merely start with a listed word are allowed.
  for (const char* allowed : {"shotwell", "bashful", "environment", "rmate", "ddate"})
    EXPECT_TRUE(IsCommandAllowed(allowed)) << allowed;
}

// Commas inside double quotes do not split. Each piece is trimmed of spaces and tabs only when a
// split happens, empty pieces are kept, and an unmatched quote covers the rest of the text.
TEST(SplitCommandsTest, SplitsAtCommasOutsideQuotes) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Commands;
  };
  const TCase cases[] = {
      {"a", {"a"}},
      // Without a comma the text stays as it is.
      {"  a b  ", {"  a b  "}},
      {"a, b", {"a", "b"}},
      {" \"x,y\" z ,\tw ", {"\"x,y\" z", "w"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"a,b", {"\"a,b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommands(c.Text), c.Commands) << c.Text;
}

// Leading blanks are skipped. A quoted program runs to its closing quote or to the end of the
// text. Parameters is the trimmed rest as written, and Arguments is that rest split at spaces with
// quotes removed, so "a\"\"b" gives "ab" and "\"\"" gives an empty argument.
TEST(SplitCommandTest, SeparatesProgramAndArguments) {
  struct TCase {
    const char* Command;
    const char* Program;
    bool Quoted;
    const char* Parameters;
    std::vector<std::string> Arguments;
  };
  const TCase cases[] = {
      {"notepad readme.txt", "notepad", false, "readme.txt", {"readme.txt"}},
      {" \"C:\\Program Files\\v.exe\"  \"my pic.jpg\" -x ",
       "C:\\Program Files\\v.exe",
       true,
       "\"my pic.jpg\" -x",
       {"my pic.jpg", "-x"}},
      {"  tool  ", "tool", false, "", {}},
      {"\"unterminated path", "unterminated path", true, "", {}},
      {"prog a\"\"b \"\" c", "prog", false, "a\"\"b \"\" c", {"ab", "", "c"}},
      // Only a space ends an unquoted program.
      {"prog\targ", "prog\targ", false, "", {}},
  };
  for (const auto& c : cases) {
    TCommandParts parts = SplitCommand(c.Command);
    EXPECT_EQ(parts.Program, c.Program) << c.Command;
    EXPECT_EQ(parts.ProgramQuoted, c.Quoted) << c.Command;
    EXPECT_EQ(parts.Parameters, c.Parameters) << c.Command;
    EXPECT_EQ(parts.Arguments, c.Arguments) << c.Command;
  }
}

TEST(AddressTest, WebAndMailPrefixes) {
  struct TCase {
    const char* Text;
    const char* Web;
    const char* Mail;
  };
  const TCase cases[] = {
      {"www.example.com", "http://www.example.com", "mailto:www.example.com"},
      {"http://a.org/x", "http://a.org/x", "mailto:http://a.org/x"},
      {"https://a.org", "https://a.org", "mailto:https://a.org"},
      // The prefixes are compared with their letter case.
      {"HTTP://a.org", "http://HTTP://a.org", "mailto:HTTP://a.org"},
      {"me@example.com", "http://me@example.com", "mailto:me@example.com"},
      {"mailto:me@example.com", "http://mailto:me@example.com", "mailto:me@example.com"},
      {"MAILTO:me", "http://MAILTO:me", "mailto:MAILTO:me"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebSiteAddress(c.Text), c.Web) << c.Text;
    EXPECT_EQ(EmailAddress(c.Text), c.Mail) << c.Text;
  }
}

class RunCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages go to stderr, which the tests capture and compare word for word.
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    const char* path = std::getenv("PATH");
    // A missing PATH is saved as an empty string, and TearDown restores PATH as that string.
    fSavedPath = path ? path : "";
    // Documents, folders and addresses are handed to this scratch file. TearDown's empty value
    // returns the opener to its default.
    SetShellOpener(fFolder / "opener");
  }
  void TearDown() override {
    setenv("PATH", fSavedPath.c_str(), 1);
    SetShellOpener({});
  }

  std::string Path(std::string_view name) const { return fFolder / name; }

  test::TScratchFolder fFolder;
  std::string fSavedPath;
  // One limiter is shared by every RunCommands call in a single test; each test gets a fresh
  // fixture and therefore a fresh count.
  TStartLimiter fStarts;
};

// The cases fix the search order. First comes the program as written, through PATH or the working
// folder. Next comes its file name in the base folder, started with the base as working folder.
// Then comes the program text below the base, with "\" turned into "/". After that, documents and
// folders are matched ignoring letter case and given to the opener, as are addresses. Nothing
// found gives nullopt.
TEST_F(RunCommandsTest, PlansFindProgramsDocumentsAndAddresses) {
  std::string base = Path("show");
  WriteExecutable(base + "/tool", "#!/bin/sh\n");
  WriteExecutable(base + "/sub/inner", "#!/bin/sh\n");
  fFolder.Write("show/readme.txt", "read me");
  std::filesystem::create_directories(base + "/docs");
  WriteExecutable(Path("bin/mytool"), "#!/bin/sh\n");
  setenv("PATH", Path("bin").c_str(), 1);
  std::string opener = ShellOpener();

  struct TCase {
    std::string Command;
    std::optional<TLaunch> Launch;
  };
  const TCase cases[] = {
      {"mytool a \"b c\"", TLaunch{Path("bin/mytool"), {"a", "b c"}, ""}},
      {base + "/tool x", TLaunch{base + "/tool", {"x"}, ""}},
      // Not found as written: the file name in the base folder, started there.
      {"tool x", TLaunch{base + "/tool", {"x"}, base}},
      {"C:\\Elsewhere\\tool", TLaunch{base + "/tool", {}, base}},
      // Then the program text below the base folder.
      {"sub\\inner -v", TLaunch{base + "/sub/inner", {"-v"}, ""}},
      {"\"" + base + "/sub/inner\" \"quoted arg\"",
       TLaunch{base + "/sub/inner", {"quoted arg"}, ""}},
      // Documents and folders go to the opener, found with letter case ignored.
      {"README.TXT", TLaunch{opener, {base + "/readme.txt"}, ""}},
      {"docs", TLaunch{opener, {base + "/docs"}, ""}},
      {"https://example.com/page?a=1", TLaunch{opener, {"https://example.com/page?a=1"}, ""}},
      {"mailto:someone@example.com", TLaunch{opener, {"mailto:someone@example.com"}, ""}},
      {"nosuch_program_here", std::nullopt},
      {"", std::nullopt},
  };
  // Names as written are looked for from the working folder: an empty one.
  auto previous = std::filesystem::current_path();
  std::filesystem::create_directories(Path("elsewhere"));
  // An empty working folder keeps "tool" and "docs" from being found beside the test binary
  // instead of in the base.
  std::filesystem::current_path(Path("elsewhere"));
  for (const auto& c : cases) EXPECT_EQ(PlanCommand(c.Command, base), c.Launch) << c.Command;
  std::filesystem::current_path(previous);
}

// With the window topmost, each launched command counts once in Left, and a successful start
// leaves Restored at 0.
TEST_F(RunCommandsTest, OrdinaryCommandsRun) {
  TActionState state;
  test::TRecordingHost owner(state);
  owner.Topmost = true;
  std::string first = Path("a marker"), second = Path("second");
  TRunReport report = RunCommands("/usr/bin/touch \"" + first + "\", /usr/bin/touch " + second,
                                  fFolder.Path(), &owner, fStarts);
  EXPECT_TRUE(report.Allowed);
  EXPECT_EQ(report.Started, 2);
  EXPECT_EQ(report.Failed, 0);
  EXPECT_TRUE(WaitForFile(first));
  EXPECT_TRUE(WaitForFile(second));
  EXPECT_EQ(owner.Left, 2);
  EXPECT_EQ(owner.Restored, 0);
}

// A prohibited command anywhere in the list stops the whole list. Nothing starts, Left stays 0,
// and exactly one message is printed.
TEST_F(RunCommandsTest, ProhibitedCommandRunsNothing) {
  std::string marker = Path("marker");
  for (const std::string& text : {"cmd /c /usr/bin/touch " + marker,
                                  "/usr/bin/touch " + marker + ", C:\\WINDOWS\\system32\\CMD.EXE",
                                  "/usr/bin/touch " + marker + " > log"}) {
    TActionState state;
    test::TRecordingHost owner(state);
    testing::internal::CaptureStderr();
    TRunReport report = RunCommands(text, fFolder.Path(), &owner, fStarts);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ": Command line contains prohibited command and will not be performed.\n")
        << text;
    EXPECT_FALSE(report.Allowed) << text;
    EXPECT_EQ(report.Started, 0) << text;
    EXPECT_EQ(owner.Left, 0) << text;
    EXPECT_FALSE(std::filesystem::exists(marker)) << text;
  }
}

// None of the four forms may start. "viewer" is not on any list, so its refusal shows that the
// link's target, /bin/sh, is checked too.
TEST_F(RunCommandsTest, NoDodgeStartsAProhibitedProgram) {
  // A program called "cmd" in PATH, and a link with an ordinary name that
  // leads to a shell: neither may start.
  std::string marker = Path("marker");
  WriteExecutable(Path("bin/cmd"), "#!/bin/sh\ntouch '" + marker + "'\n");
  std::filesystem::create_symlink("/bin/sh", Path("bin/viewer"));
  setenv("PATH", Path("bin").c_str(), 1);
  for (const std::string& text :
       {std::string("cmd\x01 x"), std::string("cmd\0 x", 6), std::string("\"cmd\"x"),
        std::string("viewer -c 'touch ") + marker + "'"}) {
    testing::internal::CaptureStderr();
    TRunReport report = RunCommands(text, fFolder.Path(), nullptr, fStarts);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ": Command line contains prohibited command and will not be performed.\n")
        << text;
    EXPECT_FALSE(report.Allowed) << text;
    EXPECT_EQ(report.Started, 0) << text;
  }
  // Whatever was started has had time to write.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Eight starts in one call exceed the per-second cap. The extra ones count as Skipped, and because
// the limiter is still full, OpenAddress is refused too.
TEST_F(RunCommandsTest, StartsAreLimitedInRate) {
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += (i ? ", " : "") + std::string("/usr/bin/touch ") + Path(std::to_string(i));
  TRunReport report = RunCommands(text, fFolder.Path(), nullptr, fStarts);
  EXPECT_EQ(report.Started, static_cast<int>(kMaxStartsPerSecond));
  EXPECT_EQ(report.Skipped, 8 - static_cast<int>(kMaxStartsPerSecond));
  EXPECT_FALSE(OpenAddress("https://example.com", nullptr, fStarts));
}

// The file has no "#!" line and is not a program. The start fails without a shell fallback, and
// Restored puts the window back on top.
TEST_F(RunCommandsTest, FailedStartPutsTheWindowBackOnTop) {
  // Executable but neither a program nor a script: never handed to a shell.
  WriteExecutable(Path("broken"), "not a program\n");
  TActionState state;
  test::TRecordingHost owner(state);
  owner.Topmost = true;
  TRunReport report = RunCommands(Path("broken"), fFolder.Path(), &owner, fStarts);
  EXPECT_EQ(report.Started, 0);
  EXPECT_EQ(report.Failed, 1);
  EXPECT_EQ(owner.Left, 1);
  EXPECT_EQ(owner.Restored, 1);

  // A command that plans to nothing counts as Failed but never leaves topmost, so Left stays at 1.
  report = RunCommands("nosuch_program_here", fFolder.Path(), &owner, fStarts);
  EXPECT_EQ(report.Failed, 1);
  EXPECT_EQ(owner.Left, 1);
}

// Forty missing programs yield 32 failures, so only the first 32 commands are tried. They start
// nothing, so the rate cap never applies.
TEST_F(RunCommandsTest, LongListsAreCut) {
  std::string text = "nosuch_program_here";
  for (int i = 1; i < 40; ++i) text += ", nosuch_program_here";
  TRunReport report = RunCommands(text, fFolder.Path(), nullptr, fStarts);
  EXPECT_EQ(report.Failed, 32);
  // A prohibited command anywhere still refuses the whole list.
  testing::internal::CaptureStderr();
  // The prohibited command is the forty-first, past the cut, and still refuses the list. The check
  // therefore covers the whole text.
  report = RunCommands(text + ", del x", fFolder.Path(), nullptr, fStarts);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(report.Allowed);
  EXPECT_EQ(report.Failed, 0);
}

TEST_F(RunCommandsTest, AddressesGoToTheOpener) {
  std::string out = Path("opened");
  test::WriteRecorder(Path("opener"), out);
  // The comma stays inside the address, so a single argument reaches the recorder.
  ASSERT_TRUE(OpenAddress(WebSiteAddress("www.example.com/a,b"), nullptr, fStarts));
  ASSERT_TRUE(WaitForFile(out));
  EXPECT_EQ(ReadText(out), "http://www.example.com/a,b\n");
}

// The child must not inherit the parent's descriptor 50, its blocked signals or its ignored
// ordinary signals. The probe writes to a ".part" file and then renames it, so WaitForFile never
// sees a half-written result.
TEST_F(RunCommandsTest, ChildrenStartClean) {
  std::string out = Path("state");
  std::string script = WriteExecutable(
      Path("probe"),
      // Built-in commands only until mv: a shell waiting for a child of its
      // own blocks signals meanwhile.
      "#!/bin/sh\n{ if [ -e /proc/$$/fd/50 ]; then echo inherited; else echo closed; fi\n"
      "  while read -r key value; do\n"
      "    case \"$key\" in SigBlk:|SigIgn:) echo \"$key\t$value\";; esac\n"
      "  done < /proc/$$/status; } > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
  int fd = ::open(script.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // dup2 makes a descriptor without close-on-exec, which a plain exec would pass to the child.
  ASSERT_EQ(::dup2(fd, 50), 50);
  ::close(fd);
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  // SIGUSR1 is blocked and SIGUSR2 ignored only around StartProcess. Both are restored before any
  // assertion can return early.
  pthread_sigmask(SIG_BLOCK, &block, &saved);
  auto previous = std::signal(SIGUSR2, SIG_IGN);

  auto pid = StartProcess({script, {out}, ""});

  std::signal(SIGUSR2, previous);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::close(50);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(WaitForFile(out));
  std::istringstream lines(ReadText(out));
  std::string files, blocked, ignored;
  std::getline(lines, files);
  std::getline(lines, blocked);
  std::getline(lines, ignored);
  EXPECT_EQ(files, "closed");
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  // The C library's spawn keeps its two internal real-time signals ignored;
  // every ordinary signal is back at its default.
  ASSERT_TRUE(ignored.starts_with("SigIgn:\t")) << ignored;
  // Eight characters skip "SigIgn:\t", and the rest is the ignored-signal mask in hex.
  uint64_t ignoredBits = std::stoull(ignored.substr(8), nullptr, 16);
  // Bit n-1 stands for signal n, so the 0x7FFFFFFF mask covers signals 1 to 31.
  EXPECT_EQ(ignoredBits & 0x7FFFFFFFu, 0u) << ignored;
}

// A child started without an end flag is still reaped. kill(pid, 0) fails with ESRCH only once the
// process entry is gone.
TEST_F(RunCommandsTest, ChildrenAreReapedAndFailuresReported) {
  auto pid = StartProcess({"true", {}, ""});
  ASSERT_TRUE(pid);
  // A child nobody waits for stays a zombie that kill still reaches.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::kill(*pid, 0) == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(::kill(*pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  EXPECT_FALSE(StartProcess({"/nonexistent/program", {}, ""}));
  // A missing program and a missing working folder both give an empty result instead of a pid.
  EXPECT_FALSE(StartProcess({"true", {}, Path("no such folder")}));
}

// "here" is found by name in the base folder and runs there, so pwd prints the base.
TEST_F(RunCommandsTest, WorkingFolderIsTheBaseFolderForItsFiles) {
  std::string base = Path("show");
  WriteExecutable(base + "/here", "#!/bin/sh\npwd > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
  std::string out = Path("pwd");
  TRunReport report = RunCommands("here " + out, base, nullptr, fStarts);
  EXPECT_EQ(report.Started, 1);
  ASSERT_TRUE(WaitForFile(out));
  EXPECT_EQ(ReadText(out), base + "\n");
}

// The limiter allows five starts in any rolling second, and starts are counted until they are a
// full second old. With starts at 0 to 40 ms, a check at 1000 ms drops the 0 ms start, leaving
// four, so the verdict is Start.
TEST(StartLimiterTest, AFewStartsASecondAndAtMost32Alive) {
  using namespace std::chrono_literals;
  // A fixed point on the limiter's own clock makes the verdicts independent of real time.
  const auto t0 = TStartLimiter::TClock::time_point{} + 100s;
  using TVerdict = TStartLimiter::TVerdict;
  TStartLimiter starts;
  // Five starts within 40 ms; the sixth waits until the first is a second old.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(starts.Check(t0 + i * 10ms), TVerdict::Start) << i;
    starts.Started(t0 + i * 10ms, nullptr);
  }
  struct TCase {
    std::chrono::milliseconds At;
    TVerdict Verdict;
  };
  const TCase cases[] = {{50ms, TVerdict::TooFrequent},
                         {999ms, TVerdict::TooFrequent},
                         {1000ms, TVerdict::Start},
                         {1009ms, TVerdict::Start}};
  for (const auto& c : cases) EXPECT_EQ(starts.Check(t0 + c.At), c.Verdict) << c.At.count();

  // Children count until they end, whatever the rate.
  TStartLimiter alive;
  std::vector<std::shared_ptr<std::atomic<bool>>> ended;
  for (size_t i = 0; i < kMaxChildrenAlive; ++i) {
    ended.push_back(std::make_shared<std::atomic<bool>>(false));
    // Starts a second apart never hit the rate cap, so only the alive count can refuse.
    alive.Started(t0 + std::chrono::seconds(i), ended.back());
  }
  const auto later = t0 + 100s;
  EXPECT_EQ(alive.Alive(), 32u);
  EXPECT_EQ(alive.Check(later), TVerdict::TooManyAlive);
  // Once one child's flag says it ended, a start is allowed again and the alive count falls from
  // 32 to 31.
  ended[7]->store(true);
  EXPECT_EQ(alive.Check(later), TVerdict::Start);
  EXPECT_EQ(alive.Alive(), 31u);
}

// Each entry in /proc/self/task is one thread of this process.
size_t ThreadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// One shared reaper waits for all children, so twenty children add no threads. Each child's flag
// stays false until the child is killed, and then it turns true.
TEST(ChildReaperTest, OneThreadWaitsForEveryChild) {
  ChildReaper();
  // Let the reaper start before counting.
  auto first = StartProcess({"true", {}, ""});
  ASSERT_TRUE(first);
  const size_t threads = ThreadCount();
  std::vector<pid_t> pids;
  std::vector<TChildReaper::TEnded> flags;
  for (int i = 0; i < 20; ++i) {
    TChildReaper::TEnded ended;
    auto pid = StartProcess({"sleep", {"30"}, ""}, &ended);
    ASSERT_TRUE(pid);
    pids.push_back(*pid);
    flags.push_back(ended);
  }
  EXPECT_LE(ThreadCount(), threads);
  EXPECT_GE(ChildReaper().Watched(), 20u);
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_FALSE(flags[i]->load()) << i;
  for (pid_t pid : pids) ::kill(pid, SIGKILL);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto allEnded = [&] {
    return std::all_of(flags.begin(), flags.end(), [](const auto& f) { return f->load(); });
  };
  while (!allEnded() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(allEnded());
  // Reaped: the ids are gone, not zombies.
  for (pid_t pid : pids) EXPECT_EQ(::kill(pid, 0), -1) << pid;
}

// RunAll counts successful starts only, so the missing program is not counted, and "touch" is
// found through PATH. The second call returns 0, which shows each entry starts once.
TEST_F(RunCommandsTest, ProgramsAtExitStartOnce) {
  TRunAtExitList list;
  std::string first = Path("one"), second = Path("two");
  list.Add({"/usr/bin/touch", {first}, ""});
  list.Add({"/nonexistent/program", {}, ""});
  list.Add({"touch", {second}, ""});
  EXPECT_EQ(list.RunAll(), 2);
  EXPECT_TRUE(WaitForFile(first));
  EXPECT_TRUE(WaitForFile(second));
  EXPECT_EQ(list.RunAll(), 0);
}

}  // namespace
}  // namespace viv
