/*
 * Tests how a show name is resolved and opened and how failures reach the user. Each test writes
 * packages or raw bytes into its own scratch folder, calls ResolveShowFile, LoadShowFile or
 * RunPlayer, and compares the results or the text captured from stderr. SetUp sends message boxes
 * to stderr and points the temporary and runtime folders at the scratch folder, so messages can be
 * matched exactly and files stay inside it. Tests that set the replace pair or the log set them
 * back at their end, because both outlast a test.
 */
#include "viewer/show_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "base/player_path.h"
#include "base/stream.h"
#include "container/package_writer.h"
#include "support/scratch_folder.h"
#include "viewer/startup.h"

namespace viv {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileBytes(path, bytes);
}

// A minimal project: a UTF-8 byte order mark, CRLF lines, one slide, and opt_scr_noexclusive=1,
// which the loading test expects to give ExclusiveModeAllowed false.
const char* kProject =
    "\xEF\xBB\xBF[Main]\r\nVivVersion=5.7\r\nopt_scr_noexclusive=1\r\n"
    "[Times]\r\nopt_slidescount=1\r\nopt_synchpos1=3000\r\n";

class ShowLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Error messages go to stderr here, where the tests capture them and compare them.
    setenv("VIV_MESSAGE_BOX", "stderr", 1);
    setenv("TMPDIR", fFolder.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", fFolder.Path().c_str(), 1);
  }

  std::string Path(const std::string& name) const { return fFolder.Path() + "/" + name; }

  // Creates the parent folders first, so paths inside a bundle such as Trip.app/Contents/Resources
  // can be written.
  std::string WriteShow(const std::string& name, const char* project = kProject) {
    std::string path = Path(name);
    fs::create_directories(fs::path(path).parent_path());
    WritePackage(path, {{"Project.viv", "", std::string(project), TPackMethod::Deflated}},
                 {false, 0, "5.7", std::nullopt});
    return path;
  }

  test::TScratchFolder fFolder;
};

TEST_F(ShowLoadingTest, ResolveShowFileKeepsExecutablesAndOpensBundles) {
  EXPECT_EQ(ResolveShowFile("/x/Show.EXE"), "/x/Show.EXE");
  EXPECT_EQ(ResolveShowFile("/x/show.vxshow"), "/x/show.vxshow");
  // Without the resources file a bundle name is tried as a show file.
  EXPECT_EQ(ResolveShowFile(Path("Trip.app")), Path("Trip.vxshow"));
  std::string data = WriteShow("Trip.app/Contents/Resources/slideshow.dat");
  // Once the bundle's slideshow.dat exists, the bundle name resolves to that file.
  EXPECT_EQ(ResolveShowFile(Path("Trip.app")), data);
  // Only the exact extension ".app" names a bundle.
  EXPECT_EQ(ResolveShowFile(Path("Trip.APP")), Path("Trip.APP"));
}

TEST_F(ShowLoadingTest, ReplacePairKeepsTheName) {
  SetReplacePair({Path("Other.exe"), Path("Other.viv")});
  // A name that matches the pair's executable, even in another case, still resolves to itself and
  // not to the pair's .viv.
  EXPECT_EQ(ResolveShowFile(Path("other.EXE")), Path("other.EXE"));
  SetReplacePair({});
}

TEST_F(ShowLoadingTest, LoadsPackagesDirectlyOrWithTheShowExtension) {
  WriteShow("Holiday.vxshow");
  // The bare name gains the show extension and the .exe name has its extension swapped, so all
  // three names find Holiday.vxshow.
  for (const char* name : {"Holiday.vxshow", "Holiday", "Holiday.exe"}) {
    SCOPED_TRACE(name);
    auto loaded = LoadShowFile(Path(name), true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Show->ProjectName(), "Project.viv");
    EXPECT_EQ(loaded->Show->Version(), "5.7");
    EXPECT_FALSE(loaded->ExclusiveModeAllowed);
  }
}

TEST_F(ShowLoadingTest, FailedOpenShowsTheErrorAndBothNames) {
  struct TCase {
    std::string Name;
    std::string Message;
  };
  // The file exists but is no package, so the second try with plain.vxshow is the one that
  // reports.
  WriteBytes(Path("plain.bin"), "no package here");
  const TCase cases[] = {
      {Path("missing"), "Slideshow Error: Slideshow File not Found\n\"" + Path("missing") +
                            "\" or \"" + Path("missing.vxshow") + "\"\n"},
      // A file without a trailer says nothing itself; the second try reports.
      {Path("plain.bin"), "Slideshow Error: Slideshow File not Found\n\"" + Path("plain.bin") +
                              "\" or \"" + Path("plain.vxshow") + "\"\n"},
  };
  // Each message names the path as given and the same path with .vxshow in place of its extension.
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadShowFile(c.Name, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
  }
}

// Both files exist and neither is a package; with no error from either try, the message falls back
// to Can`t Load Show.
TEST_F(ShowLoadingTest, EmptyErrorBecomesCantLoadShow) {
  WriteBytes(Path("a.bin"), "no package");
  WriteBytes(Path("a.vxshow"), "no package either");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadShowFile(Path("a.bin"), true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Slideshow Error: Can`t Load Show\n\"" +
                                                        Path("a.bin") + "\" or \"" +
                                                        Path("a.vxshow") + "\"\n");
}

// A valid package without Project.viv gives an open error; the name already ends in .vxshow, so
// both names in the message are the same path.
TEST_F(ShowLoadingTest, PackageWithoutProject) {
  std::string path = Path("empty.vxshow");
  WritePackage(path, {{"readme.txt", "", std::string("hello"), TPackMethod::Stored}}, {});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadShowFile(path, true));
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Slideshow Error: Executable SlideShow Open Error\n\"" + path + "\" or \"" + path + "\"\n");
}

TEST_F(ShowLoadingTest, PreviewOpensAProjectFromDisk) {
  WriteBytes(Path("p/Project.viv"),
             "[Main]\r\nVivVersion=5.8\r\n[Times]\r\nopt_slidescount=1\r\nopt_synchpos1=10\r\n");
  // With false the project is read from disk rather than from a package; it has no
  // opt_scr_noexclusive, so exclusive mode stays allowed.
  auto loaded = LoadShowFile(Path("p/Project.viv"), false);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Show->Version(), "5.8");
  EXPECT_FALSE(loaded->Show->FromPackage());
  EXPECT_TRUE(loaded->ExclusiveModeAllowed);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadShowFile(Path("p/Missing.viv"), false));
  // A preview failure names only the one path.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Slideshow Error: Can`t Load .viv File\n\"" + Path("p/Missing.viv") + "\"\n");
}

TEST_F(ShowLoadingTest, ShowsThatCannotPlayAreRefused) {
  struct TCase {
    const char* Project;
    const char* Message;
  };
  // The first project has no slides; the second has times that go down from 5000 to 4000, which
  // the timeline rejects with an assertion.
  const TCase cases[] = {
      {"[Main]\r\nVivVersion=5.7\r\n", "Slideshow Error: No Slides in Presentation\n"},
      {"[Times]\r\nopt_slidescount=2\r\nopt_synchpos1=5000\r\nopt_synchpos2=4000\r\n",
       "Slideshow Error: Asseertion with message: 'Incorrect time' (slide_timeline.cpp, line: "},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same bad.vxshow.
    std::string show = WriteShow("bad.vxshow", c.Project);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadShowFile(show, true));
    // Only the start is compared, because the assertion message goes on with a line number.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with(c.Message)) << c.Project;
  }
}

TEST(LogFilePath, ReplacesOrAddsTheExtension) {
  // Only an extension of the file name itself is replaced: a dot in a folder name or a leading dot
  // of a hidden file leaves the name whole, and .log is added.
  EXPECT_EQ(LogFilePath("/usr/bin/vivviewer"), "/usr/bin/vivviewer.log");
  EXPECT_EQ(LogFilePath("/shows/Trip.exe"), "/shows/Trip.log");
  EXPECT_EQ(LogFilePath("/a.b/player"), "/a.b/player.log");
  EXPECT_EQ(LogFilePath("/a/.hidden"), "/a/.hidden.log");
}

// Without a display a show that loads cannot be played: the player says so,
// with status 2, and its log still has its header and footer.
TEST_F(ShowLoadingTest, RunPlayerWithoutADisplayWritesTheLog) {
  // Clearing both variables leaves the player no display, whether the machine runs X11 or Wayland.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string show = WriteShow("Trip.vxshow");
  // The log goes next to this player path, as player.log, because -filelog is passed.
  SetPlayerFilePath(Path("player"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunPlayer({Path("player"), show, "-filelog"}), kExitFailure);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Slideshow Error: No display to show the slide show on.\n");

  std::string log = ReadFileBytes(Path("player.log"));
  // The header is a byte order mark, CRLF, 64 equals signs, then the Program and started lines.
  ASSERT_TRUE(log.starts_with("\xEF\xBB\xBF\r\n" + std::string(64, '=') +
                              "\r\nProgram : " + Path("player") + "\r\nstarted : "));
  EXPECT_NE(log.find("\r\nProgram stoped : "), std::string::npos);
  EXPECT_TRUE(log.ends_with(" ms)\r\n" + std::string(64, '-') + "\r\n"));
  // Resets the process-wide log so that later tests do not write to this test's file.
  SetLog(nullptr);
}

TEST_F(ShowLoadingTest, RunPlayerFailsWithStatus2) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  SetPlayerFilePath(Path("player"));
  testing::internal::CaptureStderr();
  // -exename names the show; the message shows the relative name joined to the player's folder,
  // and both names match because it already ends in .vxshow.
  EXPECT_EQ(RunPlayer({Path("player"), "-exename", "nothing.vxshow"}), kExitFailure);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "Slideshow Error: Slideshow File not Found\n\"" + Path("nothing.vxshow") +
                         "\" or \"" + Path("nothing.vxshow") + "\"\n");
}

}  // namespace
}  // namespace viv
