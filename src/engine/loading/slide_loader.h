// The slide loader: a thread that keeps the slide cache filled ahead of the
// clock and hands every new list of containers to the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/viv_thread.h"
#include "engine/loading/slide_cache.h"
#include "engine/loading/slide_producer.h"
#include "engine/loading/timing.h"

namespace viv {

// The message that carries the list of ready slides to the engine.
inline constexpr int32_t kSlideListMessage = 101;

class TSlideData : public TRefObject {
 public:
  // Raises an assertion for more than three containers.
  explicit TSlideData(std::vector<TRef<TDrawContainer>> containers);
  const std::vector<TRef<TDrawContainer>>& Containers() const { return fContainers; }

 private:
  std::vector<TRef<TDrawContainer>> fContainers;
};

// What the viewer needs to open the window a show wants.
class TSlideShowParams : public TVivThread {
 public:
  int32_t OutputWidth = 0, OutputHeight = 0;
  std::string Caption;
  bool Bordered = false;
};

class TVivSlideLoader : public TSlideShowParams {
 public:
  static constexpr auto kPassInterval = std::chrono::milliseconds(10);
  // With every slide of the window made the loader waits for the clock to
  // move (which wakes it), at most this long.
  static constexpr std::chrono::milliseconds kIdleWait = std::chrono::hours(1);

  // Created suspended; screen is the output size until the engine sets the
  // window's. Raises an assertion for a capacity outside 1 to 3.
  TVivSlideLoader(TRef<TVivSource> source, int capacity, int32_t screenWidth, int32_t screenHeight);

  TVivSource& Source() const { return *fSource; }
  TTiming& Timing() const { return *fTiming; }
  TSlideCache& Cache() const { return *fCache; }
  TSlideProducer& Producer() const { return fCache->Producer(); }
  // "opt_scr_full": 0 window, 1 full screen, 3 window of the show's size.
  int32_t WindowMode() const { return fWindowMode; }
  // What the viewer is told: 0 full screen, 1 bordered, 2 borderless window.
  int32_t ViewerWindowMode() const;

  // Where slide lists go: sent to the queue with the code, waiting until taken.
  void SetTarget(TThreadEventList* queue, int32_t code = kSlideListMessage);
  // Instead of a queue (tools without an engine thread): called on the loader's own thread.
  std::function<void(TRef<TSlideData> data)> DirectDispatch;
  // Told about every new container before the engine sees it.
  void SetContainerCreated(std::function<void(TDrawContainer&)> listener);

  // The window's client size and the cover flag; before the thread starts.
  void SetOutputSize(int32_t width, int32_t height, bool cover);
  const TSlideArea& SlideArea() const { return Producer().SlideArea(); }

  // One pass of the loop body without the pause; true when it made a slide.
  bool Pass();

 protected:
  void Cleanup() override;
  void LoopBody() override;

 private:
  void SendList();

  TRef<TVivSource> fSource;
  TRef<TTiming> fTiming;
  TRef<TSlideCache> fCache;
  int32_t fWindowMode = 1;
  TThreadEventList* fTarget = nullptr;
  int32_t fCode = kSlideListMessage;
};

}  // namespace viv
