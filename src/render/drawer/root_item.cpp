/*
 * Draws one frame from an ordered list of items. With a filter, the first two items go through the
 * drawer's DrawTransition and the items after them are drawn plainly. The last item is drawn after
 * any sharpening ends, so it is never sharpened. FrameDone records the list, the filter and its
 * progress, and IsChanged compares against that record, so FrameDone must follow each frame for
 * change tests to hold. Drawing needs a TDeviceDrawer; with any other drawer nothing is drawn.
 */
#include "render/drawer/root_item.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "render/drawer/device_drawer.h"

namespace viv {

bool TRootItem::IsChanged() const {
  // A list of another length is changed at once. After that, each place is compared by pointer, so
  // a none entry that was none last frame counts as unchanged.
  if (fPrevious.size() != Items.size()) return true;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].Get() != fPrevious[i]) return true;
    if (Items[i] && Items[i]->IsChanged()) return true;
  }
  if (Filter.Get() != fPreviousFilter) return true;
  // Progress moving on, as it does through any transition, counts as a change even when no item
  // changed.
  return Filter && Filter->Progress() != fPreviousProgress;
}

bool TRootItem::CoversTarget(TDeviceDrawer& drawer) const {
  // Sharpening draws the frame off screen and lays it back over the target.
  if (Items.empty() || SharpenAmount > 0) return false;
  TDrawItem* first = Items[0].Get();
  // With a filter and two or more items, what is drawn first depends on the transition. Out of
  // range, DrawTransition draws only Items[1]. A plain transition draws its still slide under the
  // moving one. Other kinds never cover.
  if (Filter && Items.size() >= 2) {
    double p = Filter->Progress();
    if (p < 0 || p >= Filter->EndProgress()) {
      first = Items[1].Get();
    } else if (Filter->Kind() == TTransitionFilter::TKind::Plain) {
      // The still slide, drawn plainly under the one going through the filter.
      first = (Filter->Reversed() ? Items[1] : Items[0]).Get();
    } else {
      return false;
    }
  }
  return first && drawer.SlideCoversTarget(*first);
}

void TRootItem::Draw(TObjectDrawer& objectDrawer) {
  auto* drawer = dynamic_cast<TDeviceDrawer*>(&objectDrawer);
  if (!drawer || Items.empty()) return;
  // An error while drawing costs this frame only; the next one is tried.
  try {
    bool sharpen = SharpenAmount > 0 && drawer->BeginSharpen();
    // Items is not empty here, so last is a valid index. With a filter but only one item,
    // DrawTransition is skipped and that item is drawn as the last.
    size_t last = Items.size() - 1;
    size_t from = 0;
    if (Filter && Items.size() >= 2) {
      drawer->DrawTransition(Items[0].Get(), Items[1].Get(), Filter.Get());
      from = 2;
    }
    for (size_t i = from; i < last; ++i)
      if (Items[i]) drawer->DrawItem(*Items[i]);
    if (sharpen) drawer->EndSharpen(SharpenAmount);
    // With a filter and exactly two items, Items[1] is the last and DrawTransition has already
    // drawn it, so it is not drawn again.
    if (Items[last] && !(Filter && last < 2)) {
      drawer->DrawItem(*Items[last]);
    } else if (!Items[last] && PaintOutside) {
      // The four bands between the view and the target, one pixel wider.
      const TPixelRect& target = drawer->TargetRect();
      const TLogicalView& view = drawer->LogicalView();
      auto px = [](float v) { return static_cast<int32_t>(std::lround(v)); };
      TPixelRect inner{px(static_cast<float>(target.Left) + 0 * view.Scale.X),
                       px(static_cast<float>(target.Top)),
                       px(static_cast<float>(target.Left) + view.Rect.Width() * view.Scale.X),
                       px(static_cast<float>(target.Top) + view.Rect.Height() * view.Scale.Y)};
      // outer lies one pixel past the target on each side. The four fills are the top, bottom,
      // left and right bands around inner.
      TPixelRect outer{target.Left - 1, target.Top - 1, target.Right + 1, target.Bottom + 1};
      drawer->Fill(BackgroundColour, {outer.Left, outer.Top, outer.Right, inner.Top});
      drawer->Fill(BackgroundColour, {outer.Left, inner.Bottom, outer.Right, outer.Bottom});
      drawer->Fill(BackgroundColour, {outer.Left, inner.Top, inner.Left, inner.Bottom});
      drawer->Fill(BackgroundColour, {inner.Right, inner.Top, outer.Right, inner.Bottom});
    }
  } catch (const std::exception& error) {
    LogLine(std::string("Frame not drawn: ") + error.what());
  }
}

void TRootItem::PrepareFrame(TObjectDrawer& drawer, double time) {
  for (auto& item : Items)
    if (item) item->PrepareFrame(drawer, time);
}

void TRootItem::FrameDone(TObjectDrawer& drawer) {
  // This snapshot is what the next IsChanged compares against; −1 stands for no filter.
  fPreviousFilter = Filter.Get();
  fPreviousProgress = Filter ? Filter->Progress() : -1;
  fPrevious.clear();
  for (auto& item : Items) {
    fPrevious.push_back(item.Get());
    if (item) item->FrameDone(drawer);
  }
}

}  // namespace viv
