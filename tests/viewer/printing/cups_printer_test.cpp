// Printing to a CUPS daemon of the test's own: its files in a scratch folder,
// a queue whose "file:" device writes each job into that folder (a filter of
// the test's own passes the PDF through), CUPS_SERVER pointing at its socket.
#include "viewer/printing/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/stream.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace viv {
namespace {

namespace fs = std::filesystem;

const char* kPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
    "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Test File Printer\"\n"
    "*ShortNickName: \"Test File Printer\"\n*NickName: \"Test File Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*ColorDevice: True\n"
    "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 passthrough\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
    "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"0 0 595.28 841.89\"\n*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595.28 841.89\"\n";

int RunWaiting(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitFor(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One daemon for the suite: the CUPS library keeps the server it first
// talked to for the rest of the process.
class CupsPrinterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fFolderStorage = new test::TScratchFolder;
    // CUPS reads the user's own destinations (lpoptions) from here.
    setenv("HOME", fFolderStorage->Path().c_str(), 1);
    StartDaemon();
  }
  static void TearDownTestSuite() {
    if (fDaemon > 0) {
      kill(fDaemon, SIGTERM);
      waitpid(fDaemon, nullptr, 0);
      fDaemon = 0;
    }
    unsetenv("CUPS_SERVER");
    delete fFolderStorage;
    fFolderStorage = nullptr;
  }
  void SetUp() override { ASSERT_GT(fDaemon, 0); }

  static void StartDaemon() {
    const test::TScratchFolder& folder = *fFolderStorage;
    const std::string root = folder.Path();
    for (const char* sub : {"spool", "cache", "state", "log", "out", "bin/filter"})
      fs::create_directories(folder / sub);
    // The daemon runs filters through its own helper; the filter is ours.
    fs::create_directory_symlink("/usr/lib/cups/daemon", folder / "bin/daemon");
    folder.Write("bin/filter/passthrough",
                 "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
    ::chmod((folder / "bin/filter/passthrough").c_str(), 0755);
    // Jobs are written by whichever user the daemon's filters run as.
    ::chmod((folder / "out").c_str(), 01777);
    folder.Write("test.ppd", kPpd);
    folder.Write("cups-files.conf", "FileDevice Yes\nServerRoot " + root + "\nRequestRoot " + root +
                                        "/spool\nTempDir " + root + "/spool\nCacheDir " + root +
                                        "/cache\nStateDir " + root + "/state\nServerBin " + root +
                                        "/bin\nDataDir /usr/share/cups\nAccessLog " + root +
                                        "/log/access_log\nErrorLog " + root +
                                        "/log/error_log\nPageLog " + root + "/log/page_log\n");
    std::string fSocket = folder / "cups.sock";
    folder.Write("cupsd.conf", "Listen " + fSocket +
                                   "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                                   "WebInterface No\n<Location />\n  Order allow,deny\n"
                                   "  Allow all\n</Location>\n");
    setenv("CUPS_SERVER", fSocket.c_str(), 1);
    std::string conf = folder / "cupsd.conf", files = folder / "cups-files.conf";
    // By full path: sbin is often not on a user's PATH.
    std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&fDaemon, "/usr/sbin/cupsd", nullptr, nullptr, argv.data(), environ) != 0) {
      fDaemon = 0;
      return;
    }
    bool ready = WaitFor([&] { return fs::exists(fSocket); });
    // Two queues; the second is the default.
    for (const char* queue : {"alpha", "slides"})
      ready = ready && RunWaiting({"/usr/sbin/lpadmin", "-p", queue, "-v",
                                   "file://" + folder / ("out/" + std::string(queue) + ".pdf"),
                                   "-P", folder / "test.ppd", "-E"}) == 0;
    ready = ready && RunWaiting({"/usr/sbin/lpadmin", "-d", "slides"}) == 0;
    if (!ready) TearDownTestSuite();
  }

  // The finished jobs of a queue: their titles.
  std::vector<std::string> DoneJobs(const char* queue) {
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_COMPLETED);
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) titles.emplace_back(jobs[i].title ? jobs[i].title : "");
    cupsFreeJobs(count, jobs);
    return titles;
  }

  static inline test::TScratchFolder* fFolderStorage = nullptr;
  static inline pid_t fDaemon = 0;
  const test::TScratchFolder& fFolder = *fFolderStorage;
};

TEST_F(CupsPrinterTest, DestinationsListTheDefaultFirst) {
  EXPECT_EQ(PrintDestinations(),
            (std::vector<TPrintDestination>{{"slides", true}, {"alpha", false}}));
  ChoosePrinter("alpha");
  EXPECT_EQ(ChosenPrinter(), "alpha");
  ChoosePrinter("");
}

// The page is A4 (595.28 x 841.89 points, no margins). 800 x 600 turns it
// landscape and fills its height: 800 x 21000 / 600 = 28000 hundredths of a
// millimetre wide (793.70 points), (29700 - 28000) / 2 = 850 from the left
// (24.09 points). 600 x 800 stays portrait and fills its width, 850 from the
// top: 841.89 - 24.09 - 793.70 = 24.09 points from the bottom.
TEST_F(CupsPrinterTest, OneJobOfThePictureFittedAndTurned) {
  const struct {
    int32_t Width, Height;
    const char* Queue;
    std::string MediaBox, Placement;
  } cases[] = {
      {800, 600, "slides", "/MediaBox [0 0 841.89 595.28]", "q 793.70 0 0 595.28 24.09 0.00 cm"},
      {600, 800, "alpha", "/MediaBox [0 0 595.28 841.89]", "q 595.28 0 0 793.70 0.00 24.09 cm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Queue);
    TBitmap picture(c.Width, c.Height, TPixelFormat::Rgb24);
    picture.Fill(0xFF2060A0);
    TPrintResult result = PrintPicture(picture, c.Queue == std::string("slides") ? "" : c.Queue);
    ASSERT_TRUE(result.Printed) << result.Error;
    EXPECT_GT(result.JobId, 0);
    std::string out = fFolder / ("out/" + std::string(c.Queue) + ".pdf");
    ASSERT_TRUE(WaitFor([&] { return DoneJobs(c.Queue).size() == 1; }));
    EXPECT_EQ(DoneJobs(c.Queue), std::vector<std::string>{"Slideshow"});
    std::string pdf = ReadFileBytes(out);
    EXPECT_TRUE(pdf.starts_with("%PDF-1.4")) << pdf.substr(0, 20);
    EXPECT_NE(pdf.find(c.MediaBox), std::string::npos);
    EXPECT_NE(pdf.find(c.Placement), std::string::npos);
    EXPECT_NE(
        pdf.find("/Width " + std::to_string(c.Width) + " /Height " + std::to_string(c.Height)),
        std::string::npos);
  }
}

TEST_F(CupsPrinterTest, NoSuchPrinterPrintsNothing) {
  TBitmap picture(8, 6, TPixelFormat::Rgb24);
  TPrintResult result = PrintPicture(picture, "missing");
  EXPECT_FALSE(result.Printed);
  EXPECT_EQ(result.Error, "No printer missing");
}

// A destination whose settings the server cannot give (an instance of the
// user's whose printer address leads nowhere): nothing is printed, and the
// reason is the one people know from such printers.
TEST_F(CupsPrinterTest, APrinterWithoutSettingsIsNotSupported) {
  fFolder.Write(".cups/lpoptions",
                "Dest alpha/nowhere printer-uri-supported=ipp://localhost/printers/nowhere\n");
  TBitmap picture(8, 6, TPixelFormat::Rgb24);
  picture.Fill(0xFF2060A0);
  TPrintResult result = PrintPicture(picture, "alpha/nowhere");
  fs::remove(fFolder / ".cups/lpoptions");
  EXPECT_FALSE(result.Printed);
  EXPECT_EQ(result.Error, "Operation not supported on selected printer");
}

}  // namespace
}  // namespace viv
