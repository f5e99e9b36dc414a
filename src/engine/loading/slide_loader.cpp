/*
 * Builds the loader thread from a show source. The main section sets the caption, border and
 * output size; the constructor wires a clock, a producer and a cache, and every cache list change
 * goes out through SendList. Each loop pass updates the cache at the clock's time. After a pass
 * that made a slide the loop pauses briefly; otherwise it pauses up to the idle wait, which a
 * clock change cuts short because the clock watches this thread's event list. Cleanup ends the
 * loop before it unhooks and releases the cache, the clock and the source.
 */
#include "engine/loading/slide_loader.h"

#include "base/exceptions.h"

namespace viv {
namespace {

constexpr int32_t kDefaultOutputWidth = 640, kDefaultOutputHeight = 480;

}  // namespace

TSlideData::TSlideData(std::vector<TRef<TDrawContainer>> containers)
    : fContainers(std::move(containers)) {
  VIV_ASSERT(fContainers.size() <= static_cast<size_t>(TSlideCache::kMaxCapacity),
             "Too many slides in TSlideData");
}

TVivSlideLoader::TVivSlideLoader(TRef<TVivSource> source, int capacity, int32_t screenWidth,
                                 int32_t screenHeight)
    : fSource(std::move(source)) {
  VIV_ASSERT(fSource, "TVivSlideLoader needs a show source");
  TIniSection* main = fSource->MainSection();
  Caption = "VivShow";
  if (main && main->FindItem("projectname")) Caption = main->ReadText("projectname");
  OutputWidth = screenWidth;
  OutputHeight = screenHeight;

  fTiming = MakeRef<TTiming>();
  auto producer = MakeRef<TSlideProducer>(fSource);
  producer->SetCurrentTiming(fTiming.Get());
  fCache = MakeRef<TSlideCache>(producer, capacity);
  // Captures this; Cleanup clears it before the cache is released, so no list is sent from a
  // half-torn-down loader.
  fCache->ListChanged = [this] { SendList(); };
  fTiming->SetWatcher(&Events());

  // Any nonzero mode is borderless. For mode 0 the border follows opt_withoutborder, which
  // defaults to true, so a window has no border unless the key turns it off.
  fWindowMode = main ? main->ReadInteger("opt_scr_full", 1) : 1;
  if (fWindowMode != 0) {
    Bordered = false;
  } else {
    Bordered = !(main ? main->ReadBool("opt_withoutborder", true) : true);
    if (Bordered && main) Caption = main->ReadText("opt_scr_caption", Caption);
  }
  // Modes 0 and 3 size the output from the show, 640x480 when the keys or the main section are
  // missing. Every other mode keeps the screen size that was passed in.
  if (fWindowMode == 0 || fWindowMode == 3) {
    OutputWidth =
        main ? main->ReadInteger("opt_scr_width", kDefaultOutputWidth) : kDefaultOutputWidth;
    OutputHeight =
        main ? main->ReadInteger("opt_scr_height", kDefaultOutputHeight) : kDefaultOutputHeight;
  }
}

void TVivSlideLoader::Cleanup() {
  // The loop must end before the cache it works on goes.
  StopAndWait();
  // With the watcher cleared, a later clock change no longer wakes this thread's event list.
  fTiming->SetWatcher(nullptr);
  fCache->ListChanged = nullptr;
  fCache.Reset();
  fTiming.Reset();
  fSource.Reset();
  TSlideShowParams::Cleanup();
}

// Only mode 1 maps to full screen. Modes 0, 3 and any other value map to 1 or 2 by the bordered
// flag, so mode 3 becomes 2.
int32_t TVivSlideLoader::ViewerWindowMode() const {
  if (fWindowMode == 1) return 0;
  return Bordered ? 1 : 2;
}

void TVivSlideLoader::SetTarget(TThreadEventList* queue, int32_t code) {
  fTarget = queue;
  fCode = code;
}

void TVivSlideLoader::SetContainerCreated(std::function<void(TDrawContainer&)> listener) {
  fCache->ContainerCreated = std::move(listener);
}

void TVivSlideLoader::SetOutputSize(int32_t width, int32_t height, bool cover) {
  OutputWidth = width;
  OutputHeight = height;
  Producer().SetWindow(width, height, cover);
}

// The data holds its own copy of the container references. With DirectDispatch set, the queue is
// skipped; with neither set, the list goes nowhere.
void TVivSlideLoader::SendList() {
  auto data = MakeRef<TSlideData>(fCache->Containers());
  if (DirectDispatch) {
    DirectDispatch(data);
  } else if (fTarget) {
    // The engine takes the list before any container it refers to is freed.
    fTarget->Send(fCode, data);
  }
}

bool TVivSlideLoader::Pass() { return fCache->Update(fTiming->CurrentTime()); }

void TVivSlideLoader::LoopBody() {
  // Slides are made one a pass; once the window is full nothing changes until
  // the clock moves.
  Pause(Pass() ? kPassInterval : kIdleWait);
}

}  // namespace viv
