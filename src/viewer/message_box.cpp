/*
 * Shows a message through a presenter the main window registers, through SDL's own message box, or
 * as a line on standard error. A display counts only when a display variable is set and SDL's
 * video subsystem starts with an X11 or Wayland driver; that test runs once per process. Each way
 * that fails falls through to the next.
 */
#include "viewer/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace viv {
namespace {

bool BoxesToStandardError() {
  const char* mode = std::getenv("VIV_MESSAGE_BOX");
  return mode && std::string_view(mode) == "stderr";
}

bool AnyDisplayVariable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Only these show windows to someone; SDL falls back to others (its off-screen
// driver) when no display answers, and a show played there is never seen and
// can never be stopped.
bool ShowsWindows(const char* driver) {
  if (!driver) return false;
  std::string_view name(driver);
  return name == "x11" || name == "wayland";
}

bool OpenDisplay() {
  if (!AnyDisplayVariable() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (ShowsWindows(SDL_GetCurrentVideoDriver())) return true;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

TMessageBoxPresenter gPresenter;
std::thread::id gPresenterThread;

}  // namespace

void SetMessageBoxPresenter(TMessageBoxPresenter presenter) {
  gPresenter = std::move(presenter);
  gPresenterThread = std::this_thread::get_id();
}

bool DisplayAvailable() {
  // A function-local static: OpenDisplay runs on the first call only, and later calls return its
  // answer even if the environment changes.
  static const bool available = OpenDisplay();
  return available;
}

void ShowMessageBox(std::string_view title, std::string_view text, TMessageIcon icon) {
  std::string lines(text);
  // A CR LF pair thus becomes two line breaks.
  for (char& c : lines)
    if (c == '\r') c = '\n';
  std::string caption(title);
  if (!BoxesToStandardError() && DisplayAvailable()) {
    // The presenter is used only on the thread that registered it; when it returns false, the SDL
    // box is tried instead.
    if (gPresenter && gPresenterThread == std::this_thread::get_id() && gPresenter(caption, lines))
      return;
    Uint32 flags = icon == TMessageIcon::Information ? SDL_MESSAGEBOX_INFORMATION
                   : icon == TMessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                                                     : SDL_MESSAGEBOX_WARNING;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), lines.c_str(), nullptr) == 0) return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
  std::fflush(stderr);
}

}  // namespace viv
