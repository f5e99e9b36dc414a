// The navigation panel as the overlay sees it. The panel lives in a library
// above the engine; that library installs its maker at start-up (the viewer
// and the show tool call it), and without a maker the overlay has no panel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/ref_object.h"
#include "container/file_accessor.h"
#include "container/picture_store.h"
#include "model/objects/viv_slide.h"
#include "render/device/device.h"
#include "show/action_info.h"

namespace viv {

struct TNavPanelOptions;
class TVivSource;

class TOverlayPanel : public TRefObject {
 public:
  // Each pass, on the drawing thread: the panel's picture when its look
  // changed since the last call, else none (the overlay keeps the last one).
  virtual TRef<TPictureStore> TakePicture(double showTime) = 0;
  // The pointer in the picture's pixels (0, 0 its top left corner; outside
  // it too, so that hover states end). True when it is over a button.
  virtual bool Mouse(TMouseEvent event, int32_t x, int32_t y) = 0;
  // The user command of the last click, once.
  virtual std::optional<TVivActionInfo> TakeCommand() = 0;
};

// What a panel is made from.
struct TOverlayPanelContext {
  const TNavPanelOptions* Options = nullptr;
  TRef<TFileAccessor> Accessor;
  TPixelRect Place;          // the window or the picture area, by the options
  int32_t ScreenHeight = 0;  // pixels
  double ShowLength = 0;     // ms
  std::function<bool()> IsPlaying;
  std::function<double()> Volume;  // 0 to 1
  std::function<void(double volume)> SetVolume;
  std::function<void(int32_t position)> GoToPosition;  // ms
  // The show, for its timeline (read-only while the show is open); may be none.
  TRef<TVivSource> Source;
};

using TOverlayPanelMaker = std::function<TRef<TOverlayPanel>(const TOverlayPanelContext& context)>;
// Replaces the maker; an empty one removes it.
void InstallOverlayPanelMaker(TOverlayPanelMaker maker);
TOverlayPanelMaker OverlayPanelMaker();

}  // namespace viv
