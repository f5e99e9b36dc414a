// Time from starting the player to its first frame seen in the window, for a
// show of one 12-megapixel photo (4000 x 3000 JPEG covering a 1920 x 1080
// slide, zooming slowly), beside feh showing the same picture full screen
// in the same run. Each program is started afresh, in turn, with a
// preloaded shim that notes the monotonic clock when the picture reaches
// the window: the player's first buffer swap, feh's mapping of the window
// whose background already holds the picture. Runs: --runs N (default 5);
// --player PATH times another build of the player instead of this one's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "player_bench.h"

extern char** environ;

using namespace viv::bench;

namespace {

constexpr int32_t kPictureWidth = 4000, kPictureHeight = 3000;
constexpr auto kLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(2);

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of the program to its first picture in the
// window; negative when none came within the limit or it did not start.
double TimeToFirstPicture(const std::vector<std::string>& arguments, const std::string& call,
                          const std::string& noteFile) {
  std::filesystem::remove(noteFile);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (text.rfind("LD_PRELOAD=", 0) != 0) environment.push_back(text);
  }
  environment.push_back(std::string("LD_PRELOAD=") + VIV_FIRST_SHOWN_SHIM);
  environment.push_back("VIV_FIRST_SHOWN_FILE=" + noteFile);
  environment.push_back("VIV_FIRST_SHOWN_CALL=" + call);
  environment.push_back("SDL_AUDIODRIVER=dummy");
  environment.push_back("VIV_MESSAGE_BOX=stderr");
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<std::string> argv = arguments;
  std::vector<char*> argvList = pointers(argv), envList = pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int64_t started = MonotonicNs();
  int failed = posix_spawn(&child, argvList[0], &actions, nullptr, argvList.data(), envList.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;

  double result = -1;
  auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream note(noteFile);
    long long shown = 0;
    if (note >> shown) {
      result = static_cast<double>(shown - started) / 1e6;
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;  // ended without a picture
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (child) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  return result;
}

int Run(int argc, char** argv) {
  int runs = static_cast<int>(NumberArgument(argc, argv, "runs", nullptr, 5));
  std::string playerPath = VIV_PLAYER_PATH;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--player") playerPath = argv[i + 1];
  PrintNote("player: " + playerPath);
  PrintNote("first frame in the window: one slide of a 4000 x 3000 JPEG, " + std::to_string(runs) +
            " starts of each program, in turn");
  PrintNote("machine at start: " + MachineLine());
  TTempFolder folder;
  TGeneratedShow show = GenerateShow(1, 5000, 100, 1, kPictureWidth, kPictureHeight, false);
  std::string package = WriteShowPackage(folder.Path(), show.Project, show.Files);
  std::string photo = folder.Path() + "/photo.jpg";
  WriteFile(photo, show.Files.front().Bytes);
  std::string note = folder.Path() + "/shown";

  std::vector<double> player, feh;
  for (int i = 0; i < runs; ++i) {
    double ms = TimeToFirstPicture({playerPath, package}, "swap", note);
    if (ms >= 0) player.push_back(ms);
    double peer =
        TimeToFirstPicture({"/usr/bin/feh", "--fullscreen", "--auto-zoom", photo}, "map", note);
    if (peer >= 0) feh.push_back(peer);
    char line[120];
    std::snprintf(line, sizeof line, "run %d: player %.1f ms, feh %.1f ms", i + 1, ms, peer);
    PrintNote(line);
  }
  if (player.empty()) {
    PrintNote("the player showed no frame");
    return 1;
  }
  TSummary mine = Summarise(player);
  PrintResult("first_frame.player_median", mine.Median, "ms", "<= 250", mine.Median <= 250);
  PrintResult("first_frame.player_max", mine.Max, "ms");
  if (!feh.empty()) {
    TSummary peer = Summarise(feh);
    PrintResult("first_frame.feh_median", peer.Median, "ms");
    PrintResult("first_frame.vs_feh", mine.Median / peer.Median, "x");
  } else {
    PrintNote("feh showed no picture (is it installed?)");
  }
  PrintNote("machine at end: " + MachineLine());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::printf("bench_player_first_frame: %s\n", error.what());
    return 1;
  }
}
