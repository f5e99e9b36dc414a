// vivviewer: plays a slide show.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_library.h"
#include "model/object_model_init.h"
#include "text/buttons/button_pictures.h"
#include "text/pictures/text_pictures.h"
#include "video/objects/viv_video.h"
#include "viewer/failure_guard.h"
#include "viewer/message_box.h"
#include "viewer/startup.h"

namespace {

// Printed by --help.
constexpr const char* kUsage =
    "Usage: vivviewer [SHOW] [-switch value ...]\n"
    "Plays a slide show: a .vxshow package, a player with a show appended, or a\n"
    "project description on disk.\n"
    "\n"
    "  SHOW                 the show to play (default: the show appended to the player)\n"
    "  -exename FILE        play the package in FILE\n"
    "  -filename FILE       preview the project description FILE (Project.viv)\n"
    "  -slide N             start at slide N\n"
    "  -time MS             start at MS milliseconds\n"
    "  -display N           use monitor N (1-based)\n"
    "  -desktopalign        spread the show over the whole desktop\n"
    "  -resize              a window with border may be resized\n"
    "  -cover               the slides cover a window of another shape\n"
    "  -icc PROFILE         display colour profile (auto, sRGB, AdobeRGB or a file)\n"
    "  -log, -filelog       write the log to standard error, or beside the player\n"
    "  --help, --version    this text, the version\n"
    "\n"
    "Keys: Right/Page Down next slide, Left/Page Up previous, Space pause, Home first,\n"
    "End last, F1 help, F11 full screen or window, Escape exit.\n"
    "Environment: VIV_MESSAGE_BOX=stderr writes messages to standard error\n"
    "instead of showing message boxes.\n";

}  // namespace

int main(int argc, char** argv) {
  // Every argument is checked before anything is initialised, so "vivviewer show.vxshow --version"
  // prints the version and exits 0 without opening the show; --help wins when it comes first.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vivviewer %s\n", VIV_PLAYER_VERSION);
      return 0;
    }
  }
  // The first function runs the player and its result is main's result; the second is given a
  // text, which it shows in a message box titled kErrorTitle.
  return viv::RunGuarded(
      [&] {
        // Image, object model, text, button and video support are all installed before RunPlayer,
        // so they are in place before any show is loaded.
        viv::InstallImageLibrary();
        viv::InitObjectModel();
        viv::InitTextLibrary();
        viv::InstallButtonPictures();
        viv::InstallVideoObjects();
        // The whole argv, program name included, is passed on as strings.
        return viv::RunPlayer(std::vector<std::string>(argv, argv + argc));
      },
      [](const std::string& text) { viv::ShowMessageBox(viv::kErrorTitle, text); });
}
