/*
 * Builds the panel's bar from the show's description and feeds it the show's state through
 * callbacks. TakePicture draws the bar under fLock when it changed, and Mouse passes pointer
 * events under the same lock. Mouse stores a finished click in an atomic that TakeCommand empties
 * without the lock. If LoadBar fails in the constructor the bar is dropped and InstallNavPanel
 * makes no panel. The free functions map commands to actions, judge whether a command can act at a
 * show time and filter the wanted button names.
 */
#include "nav/nav_panel.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "engine/composition/third_slide.h"
#include "image/bitmap_store.h"
#include "show/viv_source.h"

namespace viv {

TNavPanel::TNavPanel(const TOverlayPanelContext& context) {
  // LoadBar can fail after MakeNavBar has already set fBar, so the reset makes HasBar false for
  // every failure.
  if (!LoadBar(context)) fBar.Reset();
}

bool TNavPanel::LoadBar(const TOverlayPanelContext& context) {
  if (!context.Options || !context.Accessor) return false;
  const TNavPanelOptions& options = *context.Options;
  const std::string& name = options.IniFile;
  if (name.empty()) {
    LogLine("Navigation bar: no description named");
    return false;
  }
  TRef<TStream> stream;
  try {
    stream = context.Accessor->OpenStream(name);
  } catch (const std::exception& error) {
    LogLine("Navigation bar description \"" + name + "\" not opened: " + error.what());
    return false;
  }
  auto description = MakeRef<TIniFile>();
  if (!stream || !description->LoadFromStream(*stream)) {
    LogLine("Navigation bar description \"" + name + "\" cannot be read");
    return false;
  }
  fBar = MakeNavBar(*description);
  if (!fBar) return false;

  TNavBarSetup setup;
  setup.Hue = options.Hue;
  setup.ShowBackground = options.ShowBackground;
  setup.VideoExit = options.VideoExit;
  double showLength = context.ShowLength;
  // The length is captured by value, so the callback keeps the value the context had at load time.
  setup.Show.ShowLength = [showLength] { return showLength; };
  // Read by the bar inside TakePicture and Mouse, under the panel's lock.
  setup.Show.ShowTime = [this] { return fShowTime; };
  setup.Show.IsPlaying = context.IsPlaying;
  setup.Show.Volume = context.Volume;
  setup.Show.SetVolume = context.SetVolume;
  if (context.GoToPosition) {
    auto go = context.GoToPosition;
    // Rounds to whole milliseconds and clamps before narrowing, so a negative or huge time cannot
    // overflow int32_t: -3.6 becomes 0 and 1500.4 becomes 1500.
    setup.Show.Seek = [go](double time) {
      go(static_cast<int32_t>(std::clamp(std::round(time), 0.0, 2147483647.0)));
    };
  }
  // NavCommandCanAct needs a timeline with slides, so without a source or slides CanAct stays
  // empty and the bar treats every command as able to act.
  if (context.Source && context.Source->SlideCount() > 0) {
    TRef<TVivSource> source = context.Source;
    // Reads fShowTime just as ShowTime does, so it judges commands at the time of the current
    // overlay pass.
    setup.Show.CanAct = [this, source](TNavCommand command) {
      return NavCommandCanAct(source->Timeline(), command, fShowTime);
    };
  }
  // Kept in a member so the cache lives as long as the panel does.
  fCache = MakeRef<TBmpCache>(AccessorTextureLoader(context.Accessor));
  try {
    fBar->Load(*description, TextureFolder(name), *fCache, setup);
    fBar->SetButtons(WantedButtons(options.Buttons, fBar->OfferedCommands()));
    if (options.UseVideoScale) {
      // ViewScale is a percentage of the place's width: 800 wide at 50 gives a 400-pixel bar. The
      // clamp keeps the cast in range.
      double length = context.Place.Width() * options.ViewScale / 100;
      fBar->SetLength(static_cast<int32_t>(std::clamp(std::round(length), 0.0, 1e6)));
    } else if (context.ScreenHeight > 0) {
      // Screen height over 768: a 1080-high screen gives 1.40625. With no screen height no sizing
      // call is made.
      fBar->SetScale(static_cast<double>(context.ScreenHeight) / kReferenceScreenHeight);
    }
  } catch (const std::exception& error) {
    LogLine("Navigation bar not shown: " + std::string(error.what()));
    return false;
  }
  return true;
}

TRef<TPictureStore> TNavPanel::TakePicture(double showTime) {
  std::lock_guard lock(fLock);
  fShowTime = showTime;
  // fDrawn forces the first picture even when the bar reports no change. After that, a picture is
  // made only when the bar asks to redraw.
  if (!fBar || (fDrawn && !fBar->NeedsRedraw())) return nullptr;
  fDrawn = true;
  // fDrawn is set before this check, so a bar of zero size is not tried again on every pass.
  if (fBar->Width() <= 0 || fBar->Height() <= 0) return nullptr;
  try {
    auto bitmap = MakeRef<TBitmap>(fBar->Width(), fBar->Height(), TPixelFormat::Argb32);
    fBar->Draw(*bitmap, 0, 0, 100);
    return MakeRef<TWrapperBitmapStore>("NavBar", bitmap, "generated");
  } catch (const std::exception& error) {
    // A bar too large for the picture budget: the show goes on without it.
    LogLine("Navigation bar not drawn: " + std::string(error.what()));
    // With the bar dropped, later TakePicture and Mouse calls return early.
    fBar.Reset();
    return nullptr;
  }
}

bool TNavPanel::Mouse(TMouseEvent event, int32_t x, int32_t y) {
  std::lock_guard lock(fLock);
  if (!fBar) return false;
  TNavMouseEvent kind = event == TMouseEvent::Press     ? TNavMouseEvent::Press
                        : event == TMouseEvent::Release ? TNavMouseEvent::Release
                                                        : TNavMouseEvent::Move;
  TNavMouseResult result = fBar->Mouse(kind, x, y);
  // Only a finished click is stored, and a newer click replaces one that has not been taken yet.
  if (result.Command != TNavCommand::None) fCommand.store(static_cast<int32_t>(result.Command));
  return result.OverButton;
}

std::optional<TVivActionInfo> TNavPanel::TakeCommand() {
  // exchange(0) reads and clears in one step, so each click is handed out once even while Mouse
  // stores from another thread.
  return ActionForNavCommand(static_cast<TNavCommand>(fCommand.exchange(0)));
}

std::optional<TVivActionInfo> ActionForNavCommand(TNavCommand command) {
  switch (command) {
    case TNavCommand::Exit: return TVivActionInfo{TActionKind::Exit, 0, {}};
    case TNavCommand::Backward: return TVivActionInfo{TActionKind::PrevSlide, 0, {}};
    case TNavCommand::Forward: return TVivActionInfo{TActionKind::NextSlide, 0, {}};
    case TNavCommand::Help: return TVivActionInfo{TActionKind::Help, 0, {}};
    case TNavCommand::Pause: return TVivActionInfo{TActionKind::Pause, 0, {}};
    case TNavCommand::Print: return TVivActionInfo{TActionKind::Print, 0, {}};
    case TNavCommand::Home: return TVivActionInfo{TActionKind::GotoSlide, 0, {}};
    case TNavCommand::None: break;
  }
  return std::nullopt;
}

bool NavCommandCanAct(const TSlideTimeline& timeline, TNavCommand command, double showTime) {
  // Before the first slide's end (the lead-in counts as the first slide).
  bool first = timeline.FindSlideAtTime(showTime) <= 0;
  switch (command) {
    case TNavCommand::Backward:
    case TNavCommand::Home: return !first;
    case TNavCommand::Forward:
      // A repeating show goes on past its last slide.
      return timeline.RepeatMode() == TRepeatMode::Repeat ||
             timeline.FindSlideAtTime(showTime) < timeline.SlideCount() - 1;
    default: return true;
  }
}

std::vector<TNavCommand> WantedButtons(const std::vector<std::string>& names,
                                       const std::vector<TNavCommand>& offered) {
  std::vector<TNavCommand> wanted;
  // Keeps the options' order and drops unknown names and commands the bar does not offer; a name
  // given twice yields its command twice.
  for (const std::string& name : names) {
    TNavCommand command = NavCommandFromName(name);
    if (command != TNavCommand::None &&
        std::find(offered.begin(), offered.end(), command) != offered.end())
      wanted.push_back(command);
  }
  return wanted;
}

void InstallNavPanel() {
  InstallOverlayPanelMaker([](const TOverlayPanelContext& context) -> TRef<TOverlayPanel> {
    auto panel = MakeRef<TNavPanel>(context);
    // A panel without a bar is not handed to the overlay; nullptr is returned instead.
    if (!panel->HasBar()) return nullptr;
    return panel;
  });
}

}  // namespace viv
