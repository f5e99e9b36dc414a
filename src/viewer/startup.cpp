#include "viewer/startup.h"

#include <SDL.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "audio/channels/channel_killer.h"
#include "base/log.h"
#include "base/player_path.h"
#include "container/aux_libraries.h"
#include "container/temp_folders.h"
#include "image/colour/colour_management.h"
#include "image/image_library.h"
#include "nav/nav_panel.h"
#include "viewer/command_line.h"
#include "viewer/message_box.h"
#include "viewer/shell/main_form.h"
#include "viewer/show_loading.h"
#include "viewer/window/x11_desktop.h"

namespace viv {
namespace {

constexpr int kMinimumBitsPerPixel = 16;
constexpr const char* kNoDisplayText = "No display to show the slide show on.";
constexpr const char* kLowColourText =
    "Currently you have 256 or 16 colors display mode.\rSet True color or High color display "
    "mode.";

bool DisplayHasTooFewColours() {
  if (!DisplayAvailable()) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  return SDL_BITSPERPIXEL(mode.format) < kMinimumBitsPerPixel;
}

void OpenLog(const TPlayerCommandLine& commandLine) {
  if (commandLine.Has("filelog")) {
    // A log file that cannot be created leaves the log discarding its lines.
    SetLog(TFileLog::Create(LogFilePath(PlayerFilePath())));
  } else if (commandLine.Has("log")) {
    SetLog(MakeRef<TStdLog>());
  }
}

SDL_Window* gProfileWindow = nullptr;

// The display's own profile is known only once a window shows on it.
std::string DisplayProfileQuery() { return WindowProfileFile(gProfileWindow); }

void Finish() {
  // Sounds still fading out are heard out and the sound devices closed while
  // the log and SDL are still there.
  TChannelKiller::Shutdown();
  WriteLogFooter();
  RemoveTempFolders();
}

}  // namespace

std::string WindowProfileFile(SDL_Window* window) {
  if (!window) return {};
  size_t size = 0;
  void* icc = SDL_GetWindowICCProfile(window, &size);
  if (!icc) return {};
  std::string bytes(static_cast<const char*>(icc), size);
  SDL_free(icc);
  try {
    auto file = CreateTempFile(NewTempFolder(), "display.icc");
    file->WriteText(bytes);
    return file->FileName();
  } catch (const std::exception& e) {
    LogLine(std::string("Display profile not written: ") + e.what());
    return {};
  }
}

void UseWindowForDisplayProfile(SDL_Window* window) { gProfileWindow = window; }

std::string LogFilePath(const std::string& playerPath) {
  std::string name = LastComponent(playerPath);
  size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0
                         ? playerPath
                         : playerPath.substr(0, playerPath.size() - (name.size() - dot));
  return stem + ".log";
}

void ReturnLargeBuffersWhenFreed() {
  // glibc's own starting threshold, fixed: setting it turns off its growth.
  constexpr int kMapThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMapThreshold);
}

int RunPlayer(const std::vector<std::string>& tokens) {
  // Writes to a closed pipe report an error instead of ending the player.
  std::signal(SIGPIPE, SIG_IGN);
  ReturnLargeBuffersWhenFreed();

  if (DisplayHasTooFewColours()) {
    ShowMessageBox(kErrorTitle, kLowColourText);
    return kExitFailure;
  }

  TPlayerCommandLine commandLine(tokens);
  OpenLog(commandLine);
  WriteLogHeader(PlayerFilePath());

  InstallImageLibrary();
  InstallNavPanel();
  SetSystemProfileQuery(&DisplayProfileQuery);
  ReadIccSwitches(commandLine.Switches());
  SetColourLibraryHook(&ExtractColourLibrary);
  ReadSystemProfilePath();

  TShowChoice choice = ChooseShowFile(commandLine);
  if (!DisplayAvailable()) {
    // A show that cannot be played anyway says why first.
    if (LoadShowFile(choice.FileName, choice.PackageMode))
      ShowMessageBox(kErrorTitle, kNoDisplayText);
    Finish();
    return kExitFailure;
  }
  int exitCode = kExitFailure;
  std::unique_ptr<TMainForm> form;
  try {
    form = std::make_unique<TMainForm>(commandLine);
    bool timeGiven = commandLine.TimeGiven();
    int64_t start = timeGiven ? commandLine.StartTime() : commandLine.StartSlide().value_or(0);
    if (form->OpenShowFile(choice.FileName, choice.PackageMode, timeGiven, start, false)) {
      // A show starts playing as soon as its window is there.
      form->SetPause(false);
      exitCode = form->Run();
    } else {
      // A screen saver started without "/s" ends quietly; a show that did
      // not load has said why.
      exitCode = form->Source() && form->Source()->ScreenSaverMode() ? 0 : kExitFailure;
    }
  } catch (const std::exception& error) {
    LogLine(std::string("Exception in the main window (") + error.what() + ")");
    ShowMessageBox(kErrorTitle, error.what());
    exitCode = kExitFailure;
  }
  // Start-up mode hands the desktop back to the window that started it.
  if (auto handle = commandLine.StartupWindowHandle(); handle && DisplayAvailable())
    ActivateX11Window(*handle);
  try {
    form.reset();
  } catch (const std::exception& error) {
    LogLine(std::string("Exception at MainForm.Free (") + error.what() + ")");
  }
  Finish();
  return exitCode;
}

}  // namespace viv
