// Preloaded into a program under measurement: notes the monotonic clock the
// first time the program shows a picture in its window, as nanoseconds in
// the file VIV_FIRST_SHOWN_FILE. VIV_FIRST_SHOWN_CALL names the call that
// shows it: "swap" (SDL_GL_SwapWindow, a GL program's first buffer swap) or
// "map" (XMapWindow or XMapRaised, for a program that sets its picture as
// the window's background before it maps the window, as feh does).
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<bool> gNoted{false};

void NoteFirst(const char* call) {
  const char* wanted = std::getenv("VIV_FIRST_SHOWN_CALL");
  const char* path = std::getenv("VIV_FIRST_SHOWN_FILE");
  if (!wanted || !path || std::strcmp(wanted, call) != 0 || gNoted.exchange(true)) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

struct SDL_Window;
struct _XDisplay;

// Called after the swap returns: the picture is in the window then.
void SDL_GL_SwapWindow(SDL_Window* window) {
  static auto real = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
  if (real) real(window);
  NoteFirst("swap");
}

int XMapWindow(_XDisplay* display, unsigned long window) {
  static auto real = Next<int (*)(_XDisplay*, unsigned long)>("XMapWindow");
  int result = real ? real(display, window) : 0;
  NoteFirst("map");
  return result;
}

int XMapRaised(_XDisplay* display, unsigned long window) {
  static auto real = Next<int (*)(_XDisplay*, unsigned long)>("XMapRaised");
  int result = real ? real(display, window) : 0;
  NoteFirst("map");
  return result;
}

}  // extern "C"
