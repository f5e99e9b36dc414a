/*
 * Brackets a benchmark's run between StartPlayer and StopPlayer, generates shows as project text
 * plus seeded JPEGs and packs them, and drives a TMainForm through its own RunPass loop. The
 * form's engine reports each frame through an observer that runs on the engine's thread, so every
 * field it writes is guarded by fLock and read back only through the locked accessors.
 * XfadeFrameTime runs ffmpeg twice and subtracts a baseline. The remaining helpers read the
 * process's figures from getrusage and /proc and print result lines.
 */
#include "player_bench.h"

#include "jpeg_writer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

// clang-format off
#include <cstdio>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "container/package_writer.h"
#include "image/image_library.h"
#include "model/object_model_init.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "video/objects/viv_video.h"
#include "viewer/startup.h"

namespace viv::bench {

namespace {
// As long as the player's own loop waits at most with nothing happening.
constexpr int64_t kIdleWaitMs = 1000;
// A condition that changes without an event (sound reaching a file) is looked
// at this often at least.
constexpr int64_t kConditionWaitMs = 10;
constexpr auto kFirstFrameLimit = std::chrono::seconds(60);
}  // namespace

bool StartPlayer(const char* benchName) {
  // Line buffering sends each result line out as soon as it ends, also when stdout is a pipe
  // rather than a terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // These are set before SDL_Init so that they take effect; the third argument 1 replaces any
  // value inherited from the shell.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("VIV_MESSAGE_BOX", "stderr", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("%s: no display (%s); run it under xvfb-run\n", benchName, SDL_GetError());
    return false;
  }
  ReturnLargeBuffersWhenFreed();  // as the player's start-up does
  InstallImageLibrary();
  InitObjectModel();
  InitTextLibrary();
  InstallButtonPictures();
  InstallVideoObjects();
  return true;
}

void StopPlayer() { SDL_Quit(); }

int RunPlayerBench(const char* benchName, int argc, char** argv, int (*run)(int, char**)) {
  // Without a display, run is never called and the exit code is 1.
  if (!StartPlayer(benchName)) return 1;
  // The code stays 1 when run throws, and StopPlayer still runs after the catch.
  int code = 1;
  try {
    code = run(argc, argv);
  } catch (const std::exception& error) {
    std::printf("%s: %s\n", benchName, error.what());
  }
  StopPlayer();
  return code;
}

// --- files

TTempFolder::TTempFolder() {
  // mkdtemp rewrites the trailing six X's in place, so the pattern is copied into a writable,
  // NUL-terminated buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "viv-player-bench-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // A throwing constructor runs no destructor, so there is no folder left to remove.
  if (!::mkdtemp(name.data())) throw std::runtime_error("no temporary folder");
  fPath = name.data();
}

TTempFolder::~TTempFolder() {
  // The error_code overload keeps remove_all from throwing inside a destructor; a failed removal
  // is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(fPath, ignored);
}

std::string PhotoLikeJpeg(int32_t width, int32_t height, uint32_t seed, int quality) {
  // The seed fixes both the tint and the grain, so the same arguments always give the same bytes.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-14, 14);
  // Tints from 40 to 215 keep the base values r0 - 40 and b0 + 40 within 0 to 255.
  std::uniform_int_distribution<int> tint(40, 215);
  const int r0 = tint(random), g0 = tint(random), b0 = tint(random);
  auto channel = [](int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
  return EncodeJpeg(width, height, quality, JCS_RGB, [&](int y, uint8_t* row) {
    // down and across run from 0 to 79 over the picture: y = 1500 of a height of 3000 gives 40.
    int down = y * 80 / height;
    for (int x = 0; x < width; ++x) {
      int across = x * 80 / width;
      // A soft horizon and a round shape, so the picture is no flat field.
      int dx = x - width / 2, dy = y - height / 3;
      // Radius height / 4 around (width / 2, height / 3): for a height of 3000, a disc of radius
      // 750 brightened by 40 in red and 20 in green.
      int sun = 4 * (dx * dx + dy * dy) < height * height / 4 ? 40 : 0;
      uint8_t* p = &row[static_cast<size_t>(x) * 3];
      p[0] = channel(r0 - 40 + across + sun + grain(random));
      p[1] = channel(g0 - 40 + down + sun / 2 + grain(random));
      p[2] = channel(b0 + 40 - down + grain(random));
    }
  });
}

std::string WriteShowPackage(const std::string& folder, const std::string& project,
                             const std::vector<TPackedFile>& files) {
  std::vector<TPackSource> sources;
  // The project text gets the UTF-8 byte order mark and is deflated; the pictures are stored as
  // they are.
  sources.push_back({"Project.viv", "", "\xEF\xBB\xBF" + project, TPackMethod::Deflated});
  for (const TPackedFile& file : files)
    sources.push_back({file.EntryName, "", file.Bytes, TPackMethod::Stored});
  std::string path = folder + "/show.vxshow";
  WritePackage(path, sources, {});
  return path;
}

const std::vector<std::string>& TransitionNames() {
  // GenerateShow gives slide i the name at i % 5, and these names must match the catalogue objects
  // it writes.
  static const std::vector<std::string> names = {"dissolve", "circle", "push", "clock", "pagecurl"};
  return names;
}

TGeneratedShow GenerateShow(int slides, int slideMs, int transitionMs, int pictureCount,
                            int32_t pictureWidth, int32_t pictureHeight, bool captions) {
  TGeneratedShow show;
  // Picture i gets seed i + 1. pictureCount must be at least 1, because slides later take i %
  // pictureCount.
  for (int i = 0; i < pictureCount; ++i)
    show.Files.push_back(
        {"Pictures\\photo" + std::to_string(i) + ".jpg",
         PhotoLikeJpeg(pictureWidth, pictureHeight, static_cast<uint32_t>(i + 1))});
  std::string& text = show.Project;
  text = "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\nopt_repeat=repeat\n";
  // The catalogue: one entry per transition, each switched on by its options.
  text += "object TheEffect:AnEffect\ntime=" + std::to_string(transitionMs) + "\n";
  text += "object dissolve:dissolve\nstdidx=2\nchecked=1\nend\n";
  text += "object circle:shapes\nkey=action,direction\naction=01\ndirection=100\nend\n";
  text += "object push:push\nkey=direction\ndirection=0100\nend\n";
  text += "object clock:hourhand\nkey=action,direction\naction=01\ndirection=000010000\nend\n";
  text += "object pagecurl:curling\nkey=action,direction\naction=01\ndirection=00000001\nend\n";
  text += "end\n[Times]\nopt_slidescount=" + std::to_string(slides) + "\n";
  for (int i = 1; i <= slides; ++i)
    text += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(i * slideMs) + "\n";
  const auto& names = TransitionNames();
  for (int i = 0; i < slides; ++i) {
    std::string n = std::to_string(i + 1);
    // For example, the seventh slide (i = 6) takes names[1], "circle".
    const std::string& effect = names[static_cast<size_t>(i) % names.size()];
    // A slide that names its transition gives its length too.
    text += "[Slide" + n + "]\nobject TheEffect:AnEffect\nref=" + effect +
            "\ntime=" + std::to_string(transitionMs) + "\n";
    // A page curl takes its direction from the slide's own block.
    if (effect == "pagecurl") text += "direction=00000001\n";
    // This end closes the slide's TheEffect object.
    text += "end\nobject Container:Root\n";
    // With three pictures, slides 1 to 4 show photo0, photo1, photo2 and then photo0 again.
    text += "object Picture:Image\nGUID=picture-" + n + "\nImageName=Pictures\\photo" +
            std::to_string(i % pictureCount) + ".jpg\nFitMode=Cover\n";
    text += "object Start:KeyPoint\nTime=0\nScaleX=100\nScaleY=100\nend\n";
    // Scaling from 100 at Start to 112 at the slide's end gives the slow 12 % zoom.
    text += "object Finish:KeyPoint\nTime=0\nOrigin=SlideEnd\nScaleX=112\nScaleY=112\nend\n";
    text += "end\n";
    if (captions) {
      text += "object Caption:Text\nGUID=caption-" + n + "\nText=Slide " + n + " (" + effect +
              ")\nTextColor=255,255,255\nFontName=DejaVu Sans\n";
      text += "object Show:KeyPoint\nTime=0\nOpacity=100\nPosition=0,70\nend\nend\n";
    }
    // This end closes Container:Root; the caption, when present, lies inside it.
    text += "end\n";
  }
  return show;
}

// --- the window

TPlayerWindow::TPlayerWindow(const std::string& showPath, bool keepEveryFrame)
    : fKeepEveryFrame(keepEveryFrame) {
  // No reallocation happens until 65536 marks; at 60 frames a second, that is about 18 minutes.
  if (fKeepEveryFrame) fFrames.reserve(1 << 16);
  fCommandLine = std::make_unique<TPlayerCommandLine>(std::vector<std::string>{"vivviewer"});
  fForm = std::make_unique<TMainForm>(*fCommandLine);
  if (!fForm->OpenShowFile(showPath, true, false, 0, false))
    throw std::runtime_error("the show did not open: " + showPath);
  // The time is taken before the lock, so waiting for the lock does not shift the mark.
  Engine().SetFrameObserver([this](double showTime) {
    TFrameMark mark{TClock::now(), showTime};
    std::lock_guard lock(fLock);
    // The renderer's name is asked for once, on the first frame after construction.
    if (fRenderer.empty()) {
      // The engine's context is current on its thread right after a frame.
      const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      fRenderer = name ? name : "unknown";
    }
    ++fFrameCount;
    fLatest = mark;
    if (fKeepEveryFrame) fFrames.push_back(mark);
  });
}

TPlayerWindow::~TPlayerWindow() {
  // The observer captures this, so it is removed before the window goes; each link is checked
  // because Viewer or Engine may be absent.
  if (fForm && fForm->Viewer() && fForm->Viewer()->Engine())
    fForm->Viewer()->Engine()->SetFrameObserver(nullptr);
  // Resetting here destroys the form before fLock and the frame fields, which as members would
  // otherwise be destroyed first.
  fForm.reset();
}

bool TPlayerWindow::RunUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit, const std::function<void()>& each) {
  // Waits are capped at kConditionWaitMs, so a condition that changes without an event is seen
  // within about that time.
  return Run(condition, limit, each, kConditionWaitMs);
}

void TPlayerWindow::RunFor(std::chrono::milliseconds duration, const std::function<void()>& each) {
  // The condition never holds, so this returns only at the deadline or when the window closes.
  Run([] { return false; }, duration, each, kIdleWaitMs);
}

bool TPlayerWindow::Run(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                        const std::function<void()>& each, int64_t longestWaitMs) {
  auto deadline = TClock::now() + limit;
  while (!fForm->Closed()) {
    // The condition is tried before the deadline, so one that already holds returns true even with
    // a zero limit.
    if (condition()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return false;
    // The player's own loop, so that it wakes as the player does.
    fForm->RunPass(std::min<int64_t>(left.count(), longestWaitMs));
    if (each) each();
  }
  return false;
}

bool TPlayerWindow::WaitForFirstFrame() {
  // The engine's own FramesDrawn is counted here, not the observer's fFrameCount.
  if (!RunUntil([this] { return Engine().FramesDrawn() > 0; },
                std::chrono::duration_cast<std::chrono::milliseconds>(kFirstFrameLimit))) {
    PrintNote("no first frame within a minute");
    return false;
  }
  auto [width, height] = DrawableSize();
  PrintNote("window " + std::to_string(width) + " x " + std::to_string(height) +
            ", renderer: " + Renderer());
  return true;
}

std::vector<TFrameMark> TPlayerWindow::Frames() {
  std::lock_guard lock(fLock);
  // This copy is taken under the lock; it stays empty when keepEveryFrame is false.
  return fFrames;
}

size_t TPlayerWindow::FrameCount() {
  std::lock_guard lock(fLock);
  return fFrameCount;
}

std::optional<TFrameMark> TPlayerWindow::LatestFrame() {
  std::lock_guard lock(fLock);
  return fLatest;
}

std::string TPlayerWindow::Renderer() {
  std::lock_guard lock(fLock);
  return fRenderer.empty() ? "unknown" : fRenderer;
}

std::pair<int, int> TPlayerWindow::DrawableSize() const {
  int width = 0, height = 0;
  // The size is in pixels, which on high-DPI displays can differ from the window's size.
  SDL_GL_GetDrawableSize(fForm->Window(), &width, &height);
  return {width, height};
}

// --- figures

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // For example, 1 s of user time and 250000 µs of system time give 1.25.
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {

// 100 frames at the 25 frames a second set below make the 4-second xfade duration.
constexpr int kPeerFrames = 100;

// Wall and CPU seconds ffmpeg reports for a filter graph over two pictures.
TPeerFrameTime FfmpegSeconds(const std::string& a, const std::string& b, const std::string& graph) {
  // -benchmark makes ffmpeg print a line with utime=, stime= and rtime=; 2>&1 brings that stderr
  // output into the pipe.
  std::string command = "ffmpeg -hide_banner -nostdin -benchmark -i '" + a + "' -i '" + b +
                        "' -filter_complex '" + graph + "' -f null - 2>&1";
  TPeerFrameTime seconds;
  FILE* pipe = popen(command.c_str(), "r");
  // When popen fails or no line matches, both fields stay at -1.
  if (!pipe) return seconds;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    auto user = text.find("utime="), system = text.find("stime="), real = text.find("rtime=");
    if (user == std::string::npos || system == std::string::npos || real == std::string::npos)
      continue;
    // stod stops at the unit letter after each number. The fields hold seconds at this point;
    // XfadeFrameTime multiplies them by 1000.
    seconds.CpuMs = std::stod(text.substr(user + 6)) + std::stod(text.substr(system + 6));
    seconds.WallMs = std::stod(text.substr(real + 6));
  }
  pclose(pipe);
  return seconds;
}

}  // namespace

TPeerFrameTime XfadeFrameTime(const std::string& pictureA, const std::string& pictureB,
                              const std::string& transition) {
  // Scaled once, then the scaled frame repeated: the pictures are decoded
  // and scaled a single time, as the player does.
  std::string frames = std::to_string(kPeerFrames - 1);
  // loop=99 repeats the single scaled frame 99 more times, 100 in all; setpts N/25/TB gives them
  // 25-per-second timestamps.
  std::string sources = "[0]scale=1920:1080,loop=loop=" + frames +
                        ":size=1:start=0,setpts=N/25/TB[a];[1]scale=1920:1080,loop=loop=" + frames +
                        ":size=1:start=0,setpts=N/25/TB[b]";
  // The baseline decodes and scales the same way, discards b and passes a through, so only xfade's
  // cost remains in the difference.
  TPeerFrameTime alone = FfmpegSeconds(pictureA, pictureB, sources + ";[b]nullsink;[a]null");
  TPeerFrameTime mixed =
      FfmpegSeconds(pictureA, pictureB,
                    sources + ";[a][b]xfade=transition=" + transition + ":duration=4:offset=0");
  TPeerFrameTime perFrame;
  // CpuMs is set together with WallMs, so checking the wall time alone is enough.
  if (alone.WallMs < 0 || mixed.WallMs < 0) return perFrame;
  // For example, 2.0 s mixed and 1.5 s alone give 0.5 × 1000 / 100 = 5 ms a frame.
  perFrame.WallMs = (mixed.WallMs - alone.WallMs) * 1000 / kPeerFrames;
  perFrame.CpuMs = (mixed.CpuMs - alone.CpuMs) * 1000 / kPeerFrames;
  return perFrame;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // The stream's state is checked after the write, so a file that failed to open is caught here as
  // well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

double WakeUps() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_nvcsw);
}

std::vector<TThreadWakeUps> ThreadWakeUps() {
  std::vector<TThreadWakeUps> threads;
  std::error_code error;
  // With the error_code overload, a failure yields no entries and an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    TThreadWakeUps thread;
    // The directory names under /proc/self/task are the thread ids.
    thread.Id = std::atoi(entry.path().filename().c_str());
    // >> stops at whitespace, so a name with a space keeps only its first word.
    std::ifstream(entry.path() / "comm") >> thread.Name;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      // rfind at position 0 tests for a prefix; a thread without this line keeps a count of 0.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        thread.Count = std::stod(line.substr(line.find(':') + 1));
    }
    threads.push_back(thread);
  }
  return threads;
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmRSS:" is six characters long, and stod skips the spaces that follow: 204800 kB gives 200
    // MB. The result is 0 when the line is absent.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
  }
  return 0;
}

std::string MachineLine() {
  std::ifstream loadavg("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  loadavg >> one >> five >> fifteen;
  char text[160];
  std::snprintf(text, sizeof text, "%ld processors, load average %.2f %.2f %.2f",
                ::sysconf(_SC_NPROCESSORS_ONLN), one, five, fifteen);
  return text;
}

void PrintResult(const std::string& name, double value, const std::string& unit,
                 const std::string& aim, std::optional<bool> met) {
  // An empty aim prints "-", and so does a met without a value.
  std::printf("%-52s %12.3f %-7s %-9s %s\n", name.c_str(), value, unit.c_str(),
              aim.empty() ? "-" : aim.c_str(), met ? (*met ? "met" : "not met") : "-");
}

void PrintNote(const std::string& text) { std::printf("# %s\n", text.c_str()); }

TSummary Summarise(std::vector<double> values) {
  TSummary summary;
  summary.Count = values.size();
  if (values.empty()) return summary;
  std::sort(values.begin(), values.end());
  double total = 0;
  for (double value : values) total += value;
  summary.Mean = total / static_cast<double>(values.size());
  // Nearest rank.
  size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
  summary.P95 = values[std::clamp<size_t>(rank, 1, values.size()) - 1];
  summary.Max = values.back();
  size_t middle = values.size() / 2;
  // An even count averages the two middle values: for 4 values, (values[1] + values[2]) / 2.
  summary.Median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return summary;
}

double NumberArgument(int argc, char** argv, const char* name, const char* environment,
                      double otherwise) {
  auto parse = [](const char* text) -> std::optional<double> {
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // Only a whole, finite, positive number passes: "0", "-3", "5ms", "inf" and "nan" (which fails
    // value > 0) are all rejected.
    if (end == text || *end != '\0' || !(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
  };
  std::string flag = std::string("--") + name;
  // The first occurrence wins. A flag given as the last argument has no value to read, so the
  // environment is tried instead.
  for (int i = 1; i + 1 < argc; ++i) {
    if (flag == argv[i]) {
      if (auto value = parse(argv[i + 1])) return *value;
      std::printf("# %s: \"%s\" is no positive number; %g used\n", flag.c_str(), argv[i + 1],
                  otherwise);
      return otherwise;
    }
  }
  // A null environment name skips this step. Unlike the command line, a bad value here falls back
  // to the default without a note.
  if (const char* value = environment ? std::getenv(environment) : nullptr) {
    if (auto number = parse(value)) return *number;
  }
  return otherwise;
}

bool FlagArgument(int argc, char** argv, const char* name) {
  std::string flag = std::string("--") + name;
  // Only an exact match counts: "--runs=5" is not "--runs".
  for (int i = 1; i < argc; ++i)
    if (flag == argv[i]) return true;
  return false;
}

}  // namespace viv::bench
