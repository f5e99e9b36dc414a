#include "engine/loading/slide_cache.h"

#include <algorithm>

#include "base/exceptions.h"
#include "engine/loading/slide_preparation.h"
#include "show/slide_timeline.h"

namespace viv {

TSlideCache::TSlideCache(TRef<TSlideProducer> producer, int capacity)
    : fProducer(std::move(producer)), fCapacity(capacity) {
  VIV_ASSERT(fProducer, "TSlideCache needs a producer");
  VIV_ASSERT(capacity >= 1 && capacity <= kMaxCapacity, "Slide cache capacity out of range");
}

std::vector<int64_t> TSlideCache::Indexes() const {
  std::vector<int64_t> indexes;
  for (const auto& container : fContainers) indexes.push_back(container->Index);
  return indexes;
}

bool SlideHasLeft(const TDrawContainer& container, double time) {
  // Rounded as the visible range rounds them.
  return RoundTime(container.Info.VisibleEndTime) < RoundTime(time);
}

TDueContainers DueContainers(const std::vector<TRef<TDrawContainer>>& list, double time) {
  TDueContainers due;
  while (due.First < list.size() && SlideHasLeft(*list[due.First], time)) ++due.First;
  size_t slides = 0;
  due.End = due.First;
  while (due.End < list.size() && slides < TSlideCache::kPreparedSlides) {
    if (list[due.End]->Index >= 0) ++slides;
    ++due.End;
  }
  return due;
}

bool TSlideCache::Update(double time) {
  TVisibleRange range = fProducer->VisibleRange(time);
  int64_t first = range.First, last = range.First + fCapacity - 1;
  auto outside = [&](const TRef<TDrawContainer>& c) { return c->Index < first || c->Index > last; };
  while (fContainers.size() >= 2) {
    auto it = std::find_if(fContainers.begin(), fContainers.end(), outside);
    if (it == fContainers.end()) break;
    TRef<TDrawContainer> removed = std::move(*it);
    fContainers.erase(it);
    // Handed on before the slide that moved up is decoded: the one that left
    // lets go of its pictures and textures now, not a decoding later.
    if (ListChanged) ListChanged();
    removed.Reset();
  }
  if (PrepareDueSlides(time) && ListChanged) ListChanged();
  for (int64_t index = first; index <= last; ++index) {
    bool present = std::any_of(fContainers.begin(), fContainers.end(),
                               [&](const auto& c) { return c->Index == index; });
    if (present) continue;
    TRef<TDrawContainer> container = fProducer->CreateContainer(index);
    if (ContainerCreated) ContainerCreated(*container);
    auto at = std::find_if(fContainers.begin(), fContainers.end(),
                           [&](const auto& c) { return c->Index > index; });
    fContainers.insert(at, container);
    // A single container left outside the window stays until a new one is
    // in; with a capacity of one it goes now.
    TRef<TDrawContainer> removed;
    if (fContainers.size() > static_cast<size_t>(fCapacity)) {
      auto stale = std::find_if(fContainers.begin(), fContainers.end(), outside);
      if (stale != fContainers.end()) {
        removed = std::move(*stale);
        fContainers.erase(stale);
      }
    }
    // Building it took time: what is due follows the clock, not the pass's start.
    PrepareDueSlides(time);
    if (ListChanged) ListChanged();
    removed.Reset();
    return true;
  }
  return false;
}

bool TSlideCache::PrepareDueSlides(double time) {
  bool decoded = false;
  if (const TCurrentTiming* clock = fProducer->CurrentTiming()) time = clock->CurrentTime();
  TDueContainers due = DueContainers(fContainers, time);
  for (size_t i = due.First; i < due.End; ++i) {
    TDrawContainer& container = *fContainers[i];
    if (container.PicturesDecoded) continue;
    container.PicturesDecoded = true;
    // Decoded here, on the loader's thread, not when the slide first draws.
    if (container.Slide) PrepareSlidePictures(*container.Slide);
    container.PicturesReady.store(true, std::memory_order_release);
    decoded = true;
  }
  return decoded;
}

}  // namespace viv
