/*
 * Builds one frame from the slide containers. ComposeFrame picks the newest started container and,
 * while a transition can still mix them, the one before it. It animates them at the clock and
 * fills the root with their slides, the transition filter and the overlay. TFrameItem then clears
 * a device target and draws that root.
 */
#include "engine/composition/frame_composition.h"

#include <algorithm>

#include "render/drawer/device_drawer.h"

namespace viv {
namespace {

// A container's slide runs on the clock minus its repetition offset.
void Show(TDrawContainer& container, double time) {
  if (container.Slide) container.Slide->AnimateSlide(time - container.RepetitionOffset);
}

}  // namespace

void TFrameItem::Draw(TObjectDrawer& drawer) {
  // Under a picture that hides the whole target the clear would not show.
  if (auto* device = dynamic_cast<TDeviceDrawer*>(&drawer); device && !fRoot.CoversTarget(*device))
    device->Clear(fBackground, false);
  drawer.DrawItem(fRoot);
}

bool ComposeFrame(TRootItem& root, const std::vector<TRef<TDrawContainer>>& list,
                  TDrawItem* overlay, const TPixelRect& area, TComposedFrame* composed) {
  // These are cleared first, so a false return leaves an empty root and an empty report.
  root.Items.clear();
  root.Filter.Reset();
  if (composed) *composed = {};
  if (list.empty()) return false;
  // The newest container that has started.
  size_t a = list.size();
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i]->Info.StartTime <= list[i]->Now()) {
      a = i;
      break;
    }
  }
  // No container has started yet.
  if (a == list.size()) return false;
  TDrawContainer& current = *list[a];
  double t = current.Now();
  TDrawContainer* previous = nullptr;
  // The earlier container counts only when the current one has a filter and the clock lies between
  // the earlier one's start and its visible end.
  if (a > 0 && current.Filter) {
    TDrawContainer& before = *list[a - 1];
    if (before.Info.StartTime <= t && t <= before.Info.VisibleEndTime) previous = &before;
  }
  // The current slide stops animating at its visible end.
  double tA = std::min(t, current.Info.VisibleEndTime);
  Show(current, tA);
  if (current.Filter) current.Filter->CurrentTransitionTime = t - current.Info.StartTime;
  auto item = [](TDrawContainer& c) { return TRef<TDrawItem>(c.Slide.Get()); };
  if (previous) {
    Show(*previous, t);
    if (previous->Filter) previous->Filter->CurrentTransitionTime = t - previous->Info.StartTime;
  }
  // A null drawing filter falls back to the single-slide branch.
  TTransitionFilter* drawing =
      previous && current.Filter->HasEffect() ? current.Filter->DrawingFilter(area) : nullptr;
  if (drawing) {
    root.Items = {item(*previous), item(current)};
    root.Filter = TRef<TTransitionFilter>(drawing);
  } else {
    // Without a transition the earlier slide holds until the later one takes over.
    root.Items = {item(previous ? *previous : current)};
  }
  // The overlay goes last, so it is drawn above the slides.
  root.Items.push_back(TRef<TDrawItem>(overlay));
  if (composed) {
    if (drawing) {
      composed->Shown = {previous->Index, current.Index};
      composed->Filter = current.Filter.Get();
    } else {
      composed->Shown = {(previous ? previous : &current)->Index};
    }
  }
  return true;
}

}  // namespace viv
