#include "engine/loading/slide_cache.h"

#include <algorithm>

#include "base/exceptions.h"
#include "engine/loading/slide_preparation.h"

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

size_t DueContainers(const std::vector<TRef<TDrawContainer>>& list) {
  size_t due = 0, slides = 0;
  while (due < list.size() && slides < TSlideCache::kPreparedSlides) {
    if (list[due]->Index >= 0) ++slides;
    ++due;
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
    PrepareDueSlides();
    if (ListChanged) ListChanged();
    removed.Reset();
  }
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
    PrepareDueSlides();
    if (ListChanged) ListChanged();
    removed.Reset();
    return true;
  }
  return false;
}

void TSlideCache::PrepareDueSlides() {
  size_t due = DueContainers(fContainers);
  for (size_t i = 0; i < due; ++i) {
    TDrawContainer& container = *fContainers[i];
    if (container.PicturesDecoded) continue;
    container.PicturesDecoded = true;
    // Decoded here, on the loader's thread, not when the slide first draws.
    if (container.Slide) PrepareSlidePictures(*container.Slide);
  }
}

}  // namespace viv
