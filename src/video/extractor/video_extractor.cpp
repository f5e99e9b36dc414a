#include "video/extractor/video_extractor.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <utility>

#include "base/viv_thread.h"

namespace viv {
namespace {

// One step of niceness is one priority step below the thread that made us.
constexpr int kBelowNormal = 1;
// An idle worker still looks for work this often, should a wake-up be missed.
constexpr auto kIdleWait = std::chrono::milliseconds(50);

std::atomic<int64_t> gFramesDecoded{0};

}  // namespace

// The worker: decodes while there is work, sleeps until woken otherwise.
class TVideoExtractorWorker : public TVivThread {
 public:
  explicit TVideoExtractorWorker(TVivVideoExtractor& owner)
      : fOwner(owner), fNice(getpriority(PRIO_PROCESS, 0)) {}
  void Wake() { Events().WakeUp(); }

 protected:
  void OnStart() override {
    // Linux keeps niceness per thread: this lowers the worker alone.
    errno = 0;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), fNice + kBelowNormal);
  }
  void LoopBody() override {
    if (!fOwner.DecodeOnce()) Pause(kIdleWait);
  }

 private:
  TVivVideoExtractor& fOwner;
  int fNice;
};

TVivVideoExtractor::TFrameLease::TFrameLease(TRef<TVivVideoExtractor> owner, TRef<TYUVImage> image,
                                             int64_t frame)
    : fOwner(std::move(owner)), fImage(std::move(image)), fFrame(frame) {}

TVivVideoExtractor::TFrameLease::TFrameLease(TFrameLease&& other) noexcept
    : fOwner(std::move(other.fOwner)), fImage(std::move(other.fImage)), fFrame(other.fFrame) {
  other.fFrame = kNoFrame;
}

TVivVideoExtractor::TFrameLease& TVivVideoExtractor::TFrameLease::operator=(
    TFrameLease&& other) noexcept {
  if (this != &other) {
    Release();
    fOwner = std::move(other.fOwner);
    fImage = std::move(other.fImage);
    fFrame = std::exchange(other.fFrame, kNoFrame);
  }
  return *this;
}

TVivVideoExtractor::TFrameLease::~TFrameLease() { Release(); }

void TVivVideoExtractor::TFrameLease::Release() {
  if (fOwner && fImage) fOwner->Unlease(*fImage);
  fOwner.Reset();
  fImage.Reset();
  fFrame = kNoFrame;
}

TVivVideoExtractor::TVivVideoExtractor(TRef<TFrameSource> source) : fSource(std::move(source)) {
  fWorker = MakeRef<TVideoExtractorWorker>(*this);
  fWorker->Start();
}

void TVivVideoExtractor::Cleanup() {
  Stop();
  TRefObject::Cleanup();
}

void TVivVideoExtractor::Stop() {
  {
    std::lock_guard guard(fLock);
    if (fStopped) return;
    fStopped = true;
  }
  fChanged.notify_all();
  // A long decode ends at its next read.
  fSource->Interrupt();
  fWorker->StopAndWait();
}

int64_t TVivVideoExtractor::Clamp(int64_t frame) const {
  return std::clamp<int64_t>(frame, 0, fSource->FrameCount() - 1);
}

TVivVideoExtractor::TSlot* TVivVideoExtractor::FindSlot(const TYUVImage& image) {
  for (TSlot& slot : fSlots)
    if (slot.Image.Get() == &image) return &slot;
  return nullptr;
}

bool TVivVideoExtractor::Holds(int64_t frame) const {
  for (const TSlot& slot : fSlots)
    if (!slot.Writing && slot.Frame == frame) return true;
  return false;
}

bool TVivVideoExtractor::CanDecode() const {
  // A container being written, or one free to write: without either (every
  // container leased, perhaps by the waiting caller) no frame can come.
  for (const TSlot& slot : fSlots)
    if (slot.Writing || slot.Leases == 0) return true;
  return false;
}

bool TVivVideoExtractor::AddContainer(TRef<TYUVImage> image) {
  if (!image || image->Width() != fSource->Width() || image->Height() != fSource->Height())
    return false;
  {
    std::lock_guard guard(fLock);
    if (fSlots.size() >= kMaxContainers || FindSlot(*image)) return false;
    // What the container held before is no frame of this source.
    image->SetFrameNumber(kNoFrame);
    fSlots.push_back(TSlot{std::move(image)});
  }
  fWorker->Wake();
  return true;
}

void TVivVideoExtractor::RemoveContainer(const TYUVImage& image) {
  std::unique_lock guard(fLock);
  fChanged.wait(guard, [&] {
    const TSlot* slot = FindSlot(image);
    return !slot || !slot->Writing;
  });
  std::erase_if(fSlots, [&](const TSlot& slot) { return slot.Image.Get() == &image; });
}

size_t TVivVideoExtractor::ContainerCount() const {
  std::lock_guard guard(fLock);
  return fSlots.size();
}

bool TVivVideoExtractor::Prefetch(int64_t frame, bool wait) {
  frame = Clamp(frame);
  std::unique_lock guard(fLock);
  if (fStopped) return Holds(frame);
  if (fWanted != frame) {
    fWanted = frame;
    fFailed = kNoFrame;  // a new wish is tried again
    fWorker->Wake();
  }
  if (!wait) return Holds(frame);
  fChanged.wait(guard, [&] {
    return Holds(frame) || fStopped || fFailed == frame || fWanted != frame || !CanDecode();
  });
  return Holds(frame);
}

TVivVideoExtractor::TFrameLease TVivVideoExtractor::TakeNearest(int64_t frame) {
  std::lock_guard guard(fLock);
  TSlot* best = nullptr;
  for (TSlot& slot : fSlots) {
    if (slot.Writing || slot.Frame == kNoFrame) continue;
    if (!best) {
      best = &slot;
      continue;
    }
    int64_t distance = std::abs(slot.Frame - frame);
    int64_t bestDistance = std::abs(best->Frame - frame);
    if (distance < bestDistance || (distance == bestDistance && slot.Frame < best->Frame))
      best = &slot;
  }
  if (!best) return {};
  ++best->Leases;
  return TFrameLease(TRef<TVivVideoExtractor>(this), best->Image, best->Frame);
}

void TVivVideoExtractor::Unlease(const TYUVImage& image) {
  {
    std::lock_guard guard(fLock);
    TSlot* slot = FindSlot(image);
    if (slot && slot->Leases > 0) --slot->Leases;
  }
  // A container came free: the worker may have waited for one.
  fWorker->Wake();
}

bool TVivVideoExtractor::PickWork(int64_t& frame, size_t& slot) {
  if (fStopped || fWanted == kNoFrame) return false;
  // The wanted frame first, then the ones after it, ahead of playing, while
  // a container is free for them. Two are left: one for the frame being
  // drawn, one for the frame before the wanted one, so that a clock that
  // steps back a frame finds it rather than making the source seek back to
  // a key frame and decode up to it again.
  int64_t ahead = std::max<int64_t>(1, static_cast<int64_t>(fSlots.size()) - 3);
  int64_t last = std::min(fWanted + ahead, fSource->FrameCount() - 1);
  for (int64_t candidate = fWanted; candidate <= last; ++candidate) {
    if (candidate == fFailed || Holds(candidate)) continue;
    // The free container whose frame is of least use: none, one passed
    // (farthest back first), or one beyond this candidate (farthest first).
    // Frames from the wanted one up to the candidate stay.
    size_t chosen = fSlots.size();
    int64_t worth = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < fSlots.size(); ++i) {
      const TSlot& s = fSlots[i];
      if (s.Leases > 0 || s.Writing) continue;
      if (s.Frame >= fWanted && s.Frame < candidate) continue;
      int64_t value = s.Frame == kNoFrame ? std::numeric_limits<int64_t>::min()
                      : s.Frame < fWanted ? s.Frame - fWanted
                                          : candidate - s.Frame;
      if (value < worth) {
        worth = value;
        chosen = i;
      }
    }
    if (chosen == fSlots.size()) return false;
    frame = candidate;
    slot = chosen;
    return true;
  }
  return false;
}

bool TVivVideoExtractor::DecodeOnce() {
  int64_t frame = kNoFrame;
  int64_t before = kNoFrame;
  TRef<TYUVImage> image;
  {
    std::lock_guard guard(fLock);
    size_t slot = 0;
    if (!PickWork(frame, slot)) return false;
    fSlots[slot].Writing = true;
    before = fSlots[slot].Frame;
    image = fSlots[slot].Image;
  }
  // Outside the lock: drawing takes other containers meanwhile.
  bool done = false;
  try {
    done = fSource->GetFrame(frame, *image);
  } catch (const std::exception&) {
    done = false;
  }
  {
    std::lock_guard guard(fLock);
    TSlot* slot = FindSlot(*image);
    // A source that fails leaves the container as it was.
    if (slot) {
      slot->Writing = false;
      slot->Frame = done ? frame : before;
    }
    image->SetFrameNumber(done ? frame : before);
    if (done) {
      ++fDecoded;
      gFramesDecoded.fetch_add(1, std::memory_order_relaxed);
    } else {
      fFailed = frame;
    }
  }
  fChanged.notify_all();
  return true;
}

int64_t TVivVideoExtractor::FramesDecodedInProcess() { return gFramesDecoded.load(); }

int64_t TVivVideoExtractor::DecodedFrames() const {
  std::lock_guard guard(fLock);
  return fDecoded;
}

}  // namespace viv
