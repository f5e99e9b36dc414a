// The slides built ahead of the clock: a window of up to three containers
// starting at the slide shown now, sorted by index.
#pragma once

#include <functional>
#include <vector>

#include "base/ref_object.h"
#include "engine/loading/slide_producer.h"

namespace viv {

// Whether the container's slide was last seen before the time: the loader
// drops it with its next pass, and nothing draws it any more.
bool SlideHasLeft(const TDrawContainer& container, double time);

// The containers of a list sorted by index that are due for their pictures
// at a time, [First, End): from the first slide that has not left, the first
// TSlideCache::kPreparedSlides slides and the lead-in before them, which
// shows only slide 0's background and does not count as one.
struct TDueContainers {
  size_t First = 0, End = 0;
};
TDueContainers DueContainers(const std::vector<TRef<TDrawContainer>>& list, double time);

class TSlideCache : public TRefObject {
 public:
  static constexpr int kMaxCapacity = 3;
  // The slides at the front of the window whose pictures are decoded (and
  // uploaded, by whoever draws) ahead: the slide shown now and the next one.
  // The slide after them is built but waits until it moves up, so that a
  // show of large pictures holds two of them, not three.
  static constexpr size_t kPreparedSlides = 2;

  // Raises an assertion for a capacity outside 1 to 3.
  TSlideCache(TRef<TSlideProducer> producer, int capacity);

  TSlideProducer& Producer() const { return *fProducer; }
  int Capacity() const { return fCapacity; }
  const std::vector<TRef<TDrawContainer>>& Containers() const { return fContainers; }
  std::vector<int64_t> Indexes() const;

  // Told about every new container before it joins the list.
  std::function<void(TDrawContainer& container)> ContainerCreated;
  // Told after every change of the list; a removed container is freed only
  // after this returns, so whoever holds the old list can let go of it first.
  std::function<void()> ListChanged;

  // Brings the cache towards the window at t: drops what left it, then
  // builds at most one container. True when it built one.
  bool Update(double time);

 private:
  // Decodes the pictures of the containers due at the clock's time (or at
  // time without a clock) that have not had theirs decoded; true when it
  // decoded any (the list is handed on again).
  bool PrepareDueSlides(double time);

  TRef<TSlideProducer> fProducer;
  int fCapacity;
  std::vector<TRef<TDrawContainer>> fContainers;
};

}  // namespace viv
