// The navigation bar: what the navigation panel needs of any bar style.
//
// How the pieces meet:
// - The panel (nav_panel.h) opens the show's bar description ("NavBar.ini")
//   through the file accessor, parses it as project-style text and calls
//   MakeNavBar, which chooses the style by [Common] VideoStyle.
// - It then calls, in this order: Load (textures come from the folder of the
//   description, each file once through the panel's TBmpCache), SetButtons
//   (the wanted commands, already filtered by OfferedCommands), then SetScale
//   or SetLength. Width and Height are valid after sizing.
// - Each pass of the overlay: NeedsRedraw, and when true Draw into the
//   panel's picture at (0, 0). Opacity and fades belong to the panel and the
//   overlay; a bar draws at the opacity it is given.
// - Mouse: Mouse with bar pixels (0, 0 is the bar's top left corner). A click
//   finished on a button returns its command; the panel keeps it as the
//   pending command. OverButton answers the hand-cursor question.
// - A bar is used by one thread at a time (the panel holds its lock around
//   every call), so a bar keeps no locks of its own.
// - The video style reads and moves the show through TNavShowLink; the panel
//   fills it from the overlay's callbacks. Members may be empty (snapshots,
//   tests): a bar then shows zeros and ignores seeks and volume changes.
//   ShowTime is the show time of the overlay's current pass (NeedsRedraw and
//   Draw see the same value); the panel passes every mouse event, also those
//   outside the bar (negative or past its size), so drags can go on.
// - Each style lives in its own files (grid_nav_bar.*); nav_bar_factory.cpp is
//   the one place that knows them all. The texture folder ends with the
//   description's last backslash or slash (TextureFolder).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "base/ref_object.h"
#include "image/bitmap.h"
#include "project/ini_tree.h"

namespace viv {

class TBmpCache;

// A description the bar cannot use (malformed rectangles or cells); the
// message is the one the log shows.
VIV_DECLARE_EXCEPTION(ENavBarError, TCommonException);

// The pending command codes of the panel; the overlay issues the matching
// user command.
enum class TNavCommand : int32_t {
  None = 0,
  Exit = 1,
  Backward = 2,
  Forward = 3,
  Help = 4,
  Pause = 5,
  Print = 6,
  Home = 7,
};
// "exit", "backward", "forward", "help", "pause", "print", "home", compared in
// lower case; None for anything else.
TNavCommand NavCommandFromName(std::string_view name);
// The lower-case name; empty for None.
std::string_view NavCommandName(TNavCommand command);

// What a video-style bar reads from the show and does to it.
struct TNavShowLink {
  std::function<double()> ShowLength;     // ms
  std::function<double()> ShowTime;       // ms
  std::function<void(double time)> Seek;  // ms; the music follows
  std::function<double()> Volume;         // master volume 0 to 1
  std::function<void(double volume)> SetVolume;
  std::function<bool()> IsPlaying;
  // Whether the command would move the show at ShowTime (Previous on the
  // first slide cannot); empty: every command can.
  std::function<bool(TNavCommand command)> CanAct;
};

// Options of the show that the bar applies itself.
struct TNavBarSetup {
  int32_t Hue = 0;              // "opt_nav_hue": hue shift of the textures, degrees
  bool ShowBackground = false;  // "opt_nav_showbg"
  bool VideoExit = true;        // "opt_nav_videoexit": the video style's exit area exits
  TNavShowLink Show;
};

enum class TNavMouseEvent : uint8_t { Move, Press, Release };

struct TNavMouseResult {
  TNavCommand Command = TNavCommand::None;  // a click completed on a button
  bool OverButton = false;                  // the pointer is over a button
  bool Changed = false;                     // the bar looks different now
};

class TNavBar : public TRefObject {
 public:
  // Reads the description and loads the textures. folder: where the
  // description lies, with its trailing backslash (see TextureFolder).
  // Raises ENavBarError with the description's error texts.
  virtual void Load(const TIniFile& description, const std::string& folder, TBmpCache& cache,
                    const TNavBarSetup& setup) = 0;
  // The commands the bar has buttons or areas for.
  virtual std::vector<TNavCommand> OfferedCommands() const = 0;
  // The buttons to show, in order (only offered ones).
  virtual void SetButtons(const std::vector<TNavCommand>& buttons) = 0;
  // The scale the description recommends (RecommendedScale or DefaultScale).
  virtual double RecommendedScale() const = 0;
  // Sizing: by a factor over the textures' own pixels, or to a length in
  // window pixels along the bar.
  virtual void SetScale(double scale) = 0;
  virtual void SetLength(int32_t length) = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;

  // Whether the bar would draw differently from its last Draw (hover, press,
  // play state, show time).
  virtual bool NeedsRedraw() const = 0;
  // Draws over target (Argb32, straight alpha) with its top left corner at
  // (left, top); opacity in percent.
  virtual void Draw(TBitmap& target, int32_t left, int32_t top, float opacity) = 0;

  // Bar pixels. Presses and releases follow a move to the same point.
  virtual TNavMouseResult Mouse(TNavMouseEvent event, int32_t x, int32_t y) = 0;
  virtual bool OverButton(int32_t x, int32_t y) const = 0;
};

// The folder part of a description's name: up to and including its last
// backslash (or slash); empty when it has none.
std::string TextureFolder(std::string_view descriptionName);

// The bar [Common] VideoStyle asks for; none when that style is not built in
// (the log says so).
TRef<TNavBar> MakeNavBar(const TIniFile& description);

}  // namespace viv
