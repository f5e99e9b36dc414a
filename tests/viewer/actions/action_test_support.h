// Helpers of the action tests: files that appear when a started program has
// run, small show packages, and a main window that records what it is asked.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/stream.h"
#include "container/package_writer.h"
#include "viewer/actions/action_state.h"
#include "viewer/actions/show_change.h"
#include "viewer/show_loading.h"

namespace viv {

inline void PrintTo(const TLaunch& launch, std::ostream* out) {
  *out << "{" << launch.Program << " [";
  for (const std::string& argument : launch.Arguments) *out << " <" << argument << ">";
  *out << " ] in \"" << launch.WorkingFolder << "\"}";
}

}  // namespace viv

namespace viv::test {

namespace fs = std::filesystem;

// Started programs run on their own; a generous bound only keeps a broken run
// from hanging.
inline bool WaitForFile(const std::string& path) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string ReadText(const std::string& path) { return ReadFileBytes(path); }

inline std::string WriteExecutable(const std::string& path, std::string_view text) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileBytes(path, text);
  ::chmod(path.c_str(), 0755);
  return path;
}

// A script that writes its arguments, one a line, into the file out, complete
// or not at all.
inline std::string WriteRecorder(const std::string& path, const std::string& out) {
  return WriteExecutable(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part'\nmv '" + out +
                                   ".part' '" + out + "'\n");
}

inline std::string ProjectText(std::string_view version, std::string_view mainKeys = {}) {
  return "\xEF\xBB\xBF[Main]\r\nVivVersion=" + std::string(version) + "\r\n" +
         std::string(mainKeys) + "[Times]\r\nopt_slidescount=3\r\nopt_synchpos1=1000\r\n" +
         "opt_synchpos2=2000\r\nopt_synchpos3=3000\r\n";
}

inline std::string WriteShow(const std::string& path, std::string_view version,
                             std::string_view mainKeys = {}) {
  fs::create_directories(fs::path(path).parent_path());
  WritePackage(path, {{"Project.viv", "", ProjectText(version, mainKeys), TPackMethod::Deflated}},
               {false, 0, std::string(version), std::nullopt});
  return path;
}

struct TOpenCall {
  std::string FileName;
  bool PackageMode = true;
  bool TimeGiven = false;
  int64_t StartValue = 0;
  bool operator==(const TOpenCall&) const = default;
};

inline void PrintTo(const TOpenCall& call, std::ostream* out) {
  *out << "{" << call.FileName << (call.PackageMode ? " package" : " preview")
       << (call.TimeGiven ? " time " : " slide ") << call.StartValue << "}";
}

// The main window as the actions see it: shows are really loaded, the close
// request asks CloseQuery at once, everything else is recorded.
class TRecordingHost : public TActionHost {
 public:
  explicit TRecordingHost(TActionState& state) : fState(state) {}

  bool HasViewer() const override { return Viewer; }
  bool OpenShowFile(const std::string& fileName, bool packageMode, bool timeGiven,
                    int64_t startValue, bool) override {
    Opens.push_back({fileName, packageMode, timeGiven, startValue});
    auto loaded = LoadShowFile(fileName, packageMode);
    if (!loaded) return false;
    NoteShowOpened(fState, fileName, packageMode, *loaded->Show->Project());
    return true;
  }
  void CloseWindow() override {
    Events.push_back("close");
    ++Closes;
    if (CloseQuery(fState, *this)) ++Ends;
  }
  void SetExitCode(int code) override { ExitCode = code; }
  bool Navigate(const TVivActionInfo& action) override {
    Navigations.push_back(action);
    return NavigationHandled;
  }
  int32_t CurrentSlideNumber() const override { return Slide; }
  bool Paused() const override { return PausedState; }
  void SetPaused(bool paused) override {
    PausedState = paused;
    PauseRequests.push_back(paused);
  }
  bool LeaveTopmost() override {
    Events.push_back("start");
    ++Left;
    return Topmost;
  }
  void RestoreTopmost() override { ++Restored; }

  bool Viewer = true;
  bool Topmost = false;
  bool NavigationHandled = true;
  int32_t Slide = 1;
  bool PausedState = false;
  std::vector<TOpenCall> Opens;
  std::vector<bool> PauseRequests;
  std::vector<TVivActionInfo> Navigations;
  std::vector<std::string> Events;  // "close", and "start" just before a start
  int Closes = 0;
  int Ends = 0;  // close requests that let the player end
  int ExitCode = 0;
  int Left = 0;
  int Restored = 0;

 private:
  TActionState& fState;
};

}  // namespace viv::test
