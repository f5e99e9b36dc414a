// The navigation panel: loads the show's bar, sizes it, draws it into the
// picture the overlay shows at the panel's place, and turns clicks on it
// into user commands. Placement and the hiding fades are the overlay's.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/composition/overlay_panel.h"
#include "nav/bmp_cache.h"
#include "nav/nav_bar.h"

namespace viv {

class TSlideTimeline;

class TNavPanel : public TOverlayPanel {
 public:
  // Bar textures are drawn for a screen of this height at their own pixels,
  // and scaled by the screen height over it otherwise: the bars of this kind
  // of show were made when 1024 x 768 was the common screen, so that size
  // shows a bar as its author drew it.
  static constexpr int32_t kReferenceScreenHeight = 768;

  // Without a usable description (none named, not found, broken) the panel
  // has no bar and the log says why.
  explicit TNavPanel(const TOverlayPanelContext& context);

  bool HasBar() const { return fBar != nullptr; }
  // For tests; used only while nothing else calls the panel.
  TNavBar* Bar() const { return fBar.Get(); }
  const TBmpCache* Cache() const { return fCache.Get(); }

  TRef<TPictureStore> TakePicture(double showTime) override;
  bool Mouse(TMouseEvent event, int32_t x, int32_t y) override;
  std::optional<TVivActionInfo> TakeCommand() override;
  // The code of the last click not yet taken (None after TakeCommand).
  TNavCommand PendingCommand() const { return static_cast<TNavCommand>(fCommand.load()); }

 private:
  bool LoadBar(const TOverlayPanelContext& context);

  // The mouse may come from another thread than the drawing; the bar is
  // used under this lock only.
  std::mutex fLock;
  TRef<TNavBar> fBar;
  TRef<TBmpCache> fCache;
  bool fDrawn = false;
  double fShowTime = 0;
  std::atomic<int32_t> fCommand{0};
};

// The user command of a panel command: exit, previous and next slide, help,
// pause or play, print, the first slide.
std::optional<TVivActionInfo> ActionForNavCommand(TNavCommand command);
// Whether the command would move the show at the time: previous and the first
// slide cannot on the first slide, next cannot on the last one of a show that
// does not repeat. The timeline must have slides.
bool NavCommandCanAct(const TSlideTimeline& timeline, TNavCommand command, double showTime);
// The wanted buttons of the options that the bar offers, in order.
std::vector<TNavCommand> WantedButtons(const std::vector<std::string>& names,
                                       const std::vector<TNavCommand>& offered);
// Makes the overlay build a TNavPanel for shows that ask for one.
void InstallNavPanel();

}  // namespace viv
