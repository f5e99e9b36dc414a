// Decodes the frames of one frame source ahead of drawing on a worker thread
// of its own (one priority step below the thread that made it), into frame
// containers the video objects hand over. Drawing takes the container whose
// frame is nearest to the one wanted and never waits for decoding, unless a
// caller asks to.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/ref_object.h"
#include "video/sources/frame_source.h"

namespace viv {

class TVideoExtractorWorker;

class TVivVideoExtractor : public TRefObject {
 public:
  // The most containers one extractor keeps (a few per video object that
  // shares the source).
  static constexpr size_t kMaxContainers = 8;

  // A container held for drawing: the worker does not write into it while
  // any lease on it lives. Movable; empty when no container held a frame.
  class TFrameLease {
   public:
    TFrameLease() = default;
    TFrameLease(TFrameLease&& other) noexcept;
    TFrameLease& operator=(TFrameLease&& other) noexcept;
    TFrameLease(const TFrameLease&) = delete;
    TFrameLease& operator=(const TFrameLease&) = delete;
    ~TFrameLease();

    explicit operator bool() const { return fImage != nullptr; }
    const TYUVImage& Image() const { return *fImage; }
    // kNoFrame when empty.
    int64_t FrameNumber() const { return fFrame; }
    // Gives the container back now (also done by the destructor).
    void Release();

   private:
    friend class TVivVideoExtractor;
    TFrameLease(TRef<TVivVideoExtractor> owner, TRef<TYUVImage> image, int64_t frame);
    TRef<TVivVideoExtractor> fOwner;
    TRef<TYUVImage> fImage;
    int64_t fFrame = kNoFrame;
  };

  // Starts the worker at once; it sleeps until a frame is wanted.
  explicit TVivVideoExtractor(TRef<TFrameSource> source);

  TFrameSource& Source() const { return *fSource; }

  // Hands a container over. False when the list is full or the container's
  // size is not the source's. Containers of one extractor should all want
  // the same (Rgba for an RGBA source).
  bool AddContainer(TRef<TYUVImage> image);
  // Takes a container back; waits while the worker writes into it. Leases on
  // it stay valid (they hold the container).
  void RemoveContainer(const TYUVImage& image);
  size_t ContainerCount() const;

  // The frame wanted next (clamped to 0 ... frame count - 1); the worker
  // decodes it into a free container unless one holds it already, then the
  // frames after it while containers are free (all but two, ahead of
  // playing: the frames passed go first, the farthest back first). With
  // wait, returns once a container holds the frame
  // (true), or when it cannot be decoded, no container is free for it (all
  // leased), another frame is wanted or the extractor stops (false).
  // Without wait, returns at once: true when a container holds it already.
  bool Prefetch(int64_t frame, bool wait = false);

  // The container whose frame is nearest to frame (a tie goes to the earlier
  // frame), leased for drawing; never waits for decoding.
  TFrameLease TakeNearest(int64_t frame);

  // Ends the worker (interrupting the source's decode in progress for good
  // and waiting for it to end). Later prefetches do nothing. Also done when
  // the last reference goes.
  void Stop();

  // For tests and the log: how many frames the worker has decoded.
  int64_t DecodedFrames() const;
  // The same for every extractor of the process (for benchmarks).
  static int64_t FramesDecodedInProcess();

 protected:
  void Cleanup() override;

 private:
  friend class TVideoExtractorWorker;
  struct TSlot {
    TRef<TYUVImage> Image;
    int64_t Frame = kNoFrame;  // what the pixels show
    int Leases = 0;
    bool Writing = false;  // the worker decodes into it, outside the lock
  };

  // Worker side: one decode if there is one to do; false when idle.
  bool DecodeOnce();
  // The frame to decode next and the slot for it; false when none.
  bool PickWork(int64_t& frame, size_t& slot);
  TSlot* FindSlot(const TYUVImage& image);
  bool Holds(int64_t frame) const;
  bool CanDecode() const;
  void Unlease(const TYUVImage& image);
  int64_t Clamp(int64_t frame) const;

  TRef<TFrameSource> fSource;
  TRef<TVideoExtractorWorker> fWorker;
  mutable std::mutex fLock;
  std::condition_variable fChanged;  // a decode ended, a lease or container went
  std::vector<TSlot> fSlots;
  int64_t fWanted = kNoFrame;
  int64_t fFailed = kNoFrame;  // the last frame the source could not decode
  int64_t fDecoded = 0;
  bool fStopped = false;
};

}  // namespace viv
