// What the main window knows while it performs actions and changes shows, and
// what it offers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/action_info.h"
#include "viewer/actions/run_commands.h"

namespace viv {

class TIniFile;

// The command line of a show to return to.
struct TRunStackItem {
  std::string CommandLine;
  bool operator==(const TRunStackItem&) const = default;
};

// The playing show's settings for leaving it, from its project's [Main].
struct TShowExitOptions {
  std::string Version;                  // "VivVersion"
  std::string ExeFileName;              // "opt_exefn"
  int32_t RunAppOnExit = 0;             // "opt_runapponexit": 0 none, 2 a show, else programs
  bool RunAppOnExitIfLastSlide = true;  // "opt_runapponexitiflastslide"
  std::string RunAppOnExitText;         // "opt_runapponexitfn"
  bool CloseAtEnd = false;              // "opt_repeat" is "close"
};

TShowExitOptions ReadShowExitOptions(const TIniFile& project);

struct TActionState {
  bool StartupMode = false;  // raw token "-startup"
  bool PreviewMode = false;  // switch "filename"
  std::string PreviewFile;   // the "filename" path, else empty

  bool ShowLoaded = false;
  std::string CurrentShowFile;  // or, previewing, the project's "opt_exefn"
  std::string ShowFolder;       // folder of the current show file, no trailing "/"
  TShowExitOptions Show;

  std::vector<TRunStackItem> RunStack;  // last pushed at the back
  bool ClosingByRequest = false;        // the exit actions, the end of a "close" show
  bool EndReached = false;              // the show ended in "close" mode
  bool Closing = false;                 // while CloseQuery runs
  bool InAction = false;                // while an action from the engine is performed
  int OpenDialogs = 0;                  // while above 0 all actions are ignored
  TStartLimiter ProgramStarts;          // programs, documents and addresses the shows start
};

// What the main window does for the actions: it owns the viewer and the window.
class TActionHost : public TCommandOwner {
 public:
  virtual bool HasViewer() const = 0;
  // Loads the show and plays it. timeGiven: startValue is a show time in ms;
  // otherwise it is the 1-based start slide (1 or less: the beginning). On
  // success the host calls NoteShowOpened.
  virtual bool OpenShowFile(const std::string& fileName, bool packageMode, bool timeGiven,
                            int64_t startValue, bool activate) = 0;
  // The window's close request; it asks CloseQuery.
  virtual void CloseWindow() = 0;
  virtual void SetExitCode(int code) = 0;
  // Navigation kinds (2 to 7, 13, 19): PerformNavigation of the input
  // handlers. Returns whether it handled the action.
  virtual bool Navigate(const TVivActionInfo& action) = 0;
  // 1-based number of the slide now playing.
  virtual int32_t CurrentSlideNumber() const = 0;
  virtual bool Paused() const = 0;
  virtual void SetPaused(bool paused) = 0;
};

// Records the show that just opened: the current show file (previewing, the
// project's "opt_exefn", which then stands for the project through the replace
// pair), its folder and its settings.
void NoteShowOpened(TActionState& state, const std::string& fileName, bool packageMode,
                    const TIniFile& project);

// Where relative program names are looked for: the show's folder, else the
// player's.
std::string CommandBaseFolder(const TActionState& state);

}  // namespace viv
