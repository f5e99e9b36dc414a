#include "viewer/actions/action_state.h"

#include "base/player_path.h"
#include "container/disk_path.h"
#include "container/show_locator.h"
#include "project/ini_tree.h"

namespace viv {
namespace {

constexpr std::string_view kMain = "Main";
constexpr int kCloseRepeatMode = 1;  // index of "close" among the repeat modes

}  // namespace

TShowExitOptions ReadShowExitOptions(const TIniFile& project) {
  TShowExitOptions options;
  options.Version = project.ReadText(kMain, "VivVersion");
  options.ExeFileName = project.ReadText(kMain, "opt_exefn");
  options.RunAppOnExit = project.ReadInteger(kMain, "opt_runapponexit", 0);
  options.RunAppOnExitIfLastSlide = project.ReadBool(kMain, "opt_runapponexitiflastslide", true);
  options.RunAppOnExitText = project.ReadText(kMain, "opt_runapponexitfn");
  if (const TIniSection* main = project.FindSection(kMain))
    options.CloseAtEnd =
        main->ReadIndex("opt_repeat", {"repeat", "close", "stop"}, 0) == kCloseRepeatMode;
  return options;
}

void NoteShowOpened(TActionState& state, const std::string& fileName, bool packageMode,
                    const TIniFile& project) {
  state.ShowLoaded = true;
  state.Show = ReadShowExitOptions(project);
  state.CurrentShowFile = fileName;
  // A previewed project stands for the player it will be built into: other
  // shows name that file, and returning to it opens the project again.
  if (!packageMode && !state.Show.ExeFileName.empty()) {
    state.CurrentShowFile = state.Show.ExeFileName;
    SetReplacePair({state.Show.ExeFileName, fileName});
  }
  state.ShowFolder = FolderOf(DiskPathOf(state.CurrentShowFile));
}

std::string CommandBaseFolder(const TActionState& state) {
  return state.ShowFolder.empty() ? PlayerFolder() : state.ShowFolder;
}

}  // namespace viv
