// The slides built ahead of the clock: a window of up to three containers
// starting at the slide shown now, sorted by index.
#pragma once

#include <functional>
#include <vector>

#include "base/ref_object.h"
#include "engine/loading/slide_producer.h"

namespace viv {

class TSlideCache : public TRefObject {
 public:
  static constexpr int kMaxCapacity = 3;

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
  TRef<TSlideProducer> fProducer;
  int fCapacity;
  std::vector<TRef<TDrawContainer>> fContainers;
};

}  // namespace viv
