/*
 * Keeps one file holder per video file and disk flag for each slide host, opens the file's frame
 * source and extractor once per holder, and hands decoded frames to textures under a lease.
 * FindOrMake searches and fills the holder list under its lock, first taking out holders that only
 * the list still references; their extractors stop once the lock is released. Open copies the
 * source's facts into the info and gives the extractor containers sized to a byte budget.
 * UseNearestFrame wraps the lease of the nearest decoded container in a keeper, so its pixels stay
 * put while any copy of the planes lives. Clips are shared by GUID under a lock of their own.
 */
#include "video/objects/extractor_wrapper.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/log.h"
#include "base/text.h"
#include "container/file_accessor.h"
#include "model/slide_host.h"
#include "video/sources/frame_source_factory.h"

namespace viv {

namespace {

constexpr std::string_view kServiceKey = "VideoFiles";

// A container leased for as long as textures show its pixels.
class TLeasedFrame : public TRefObject {
 public:
  // The container stays leased until the last reference to this keeper goes, because the lease's
  // destructor gives it back.
  explicit TLeasedFrame(TVivVideoExtractor::TFrameLease lease) : fLease(std::move(lease)) {}

 private:
  TVivVideoExtractor::TFrameLease fLease;
};

}  // namespace

// --- TVideoFileList

TRef<TVideoFileList> TVideoFileList::Of(TVivSlideHost& host) {
  TRef<TRefObject> service =
      host.HostService(kServiceKey, [] { return TRef<TRefObject>(MakeRef<TVideoFileList>()); });
  return DynamicRefCast<TVideoFileList>(service);
}

TRef<TExtractorWrapper> TVideoFileList::FindOrMake(TVivSlideHost& host, const std::string& fileName,
                                                   bool loadFromDisk) {
  // Released after the lock: their workers stop without holding up look-ups.
  std::vector<TRef<TExtractorWrapper>> unused;
  std::lock_guard guard(fLock);
  unused = TakeUnused();
  // Both the flag and the name must match, with letter case ignored: "Movie.mp4" and "movie.MP4"
  // share a holder, but a disk copy and a packaged copy of one name get two.
  for (auto& known : fHolders)
    if (known->LoadFromDisk() == loadFromDisk && SameText(known->FileName(), fileName))
      return known;
  // The constructor is private to the list (a friend), so the holder is made with new here rather
  // than through MakeRef.
  auto holder = TRef<TExtractorWrapper>::Adopt(new TExtractorWrapper(fileName, loadFromDisk));
  // The holder is listed before Open, so a file that fails to open stays a listed holder without a
  // source, and later look-ups find it.
  fHolders.push_back(holder);
  // Opened under the lock: an object of another slide asking for the same
  // file meanwhile gets this holder, opened once.
  holder->Open(host);
  return holder;
}

void TVideoFileList::DropUnused() {
  // Declared before the guard, so the dropped holders are released after the lock ends; their
  // Cleanup waits for extractor workers to stop.
  std::vector<TRef<TExtractorWrapper>> unused;
  std::lock_guard guard(fLock);
  unused = TakeUnused();
}

size_t TVideoFileList::HolderCount() {
  std::lock_guard guard(fLock);
  return fHolders.size();
}

std::vector<TRef<TExtractorWrapper>> TVideoFileList::TakeUnused() {
  // Under the lock only the list hands out holders, so one only the list
  // holds stays unused.
  std::vector<TRef<TExtractorWrapper>> unused;
  // A count above 1 means something besides the list holds the holder. stable_partition keeps the
  // holders in use, in their order, at the front.
  auto end = std::stable_partition(fHolders.begin(), fHolders.end(),
                                   [](const auto& holder) { return holder->RefCount() > 1; });
  // The references move into the returned vector, so erase destroys only emptied entries and
  // nothing is released under the lock.
  std::move(end, fHolders.end(), std::back_inserter(unused));
  fHolders.erase(end, fHolders.end());
  return unused;
}

// --- TExtractorWrapper

TExtractorWrapper::TExtractorWrapper(std::string fileName, bool loadFromDisk)
    : fFileName(std::move(fileName)), fLoadFromDisk(loadFromDisk) {}

void TExtractorWrapper::Open(TVivSlideHost& host) {
  // Disk files get kDiskPrefix before the accessor opens them, while the source and the log see
  // the plain name.
  std::string name = fLoadFromDisk ? std::string(kDiskPrefix) + fFileName : fFileName;
  TRef<TStream> stream = host.Accessor().OpenStream(name);
  // Without a stream the holder keeps no source and no extractor: HasSource is false and every
  // info field stays zero.
  if (!stream) {
    LogLine("Video not found: " + name);
    return;
  }
  // A file no source takes leaves the holder without frames (the factory
  // logged why).
  fSource = CreateFrameSource(std::move(stream), fFileName);
  if (!fSource) return;
  fInfo.Kind = std::string(fSource->KindName());
  fInfo.Codec = fSource->CodecName();
  fInfo.Width = fSource->Width();
  fInfo.Height = fSource->Height();
  fInfo.AspectCode = fSource->AspectCode();
  fInfo.Interlaced = fSource->Interlaced();
  fInfo.TopFieldFirst = fSource->TopFieldFirst();
  fInfo.Fps = fSource->FramesPerSecond();
  fInfo.FrameCount = fSource->FrameCount();
  fInfo.Rgba = fSource->IsRgba();
  fInfo.Looping = fSource->Looping();
  fExtractor = MakeRef<TVivVideoExtractor>(fSource);
  // All containers of the extractor want the same layout, RGBA for an RGBA source and planes
  // otherwise, as the extractor requires.
  auto wants = fInfo.Rgba ? TYUVImage::TWants::Rgba : TYUVImage::TWants::Planes;
  auto first = MakeRef<TYUVImage>(fInfo.Width, fInfo.Height, wants);
  // The first container is made before the count, because the count depends on its byte size.
  int containers = ContainersFor(first->ByteSize());
  fExtractor->AddContainer(std::move(first));
  for (int i = 1; i < containers; ++i)
    fExtractor->AddContainer(MakeRef<TYUVImage>(fInfo.Width, fInfo.Height, wants));
}

int TExtractorWrapper::ContainersFor(size_t frameBytes) {
  // kAheadBytes is 32 MiB. Frames of 8,294,400 bytes fit 4 and get 4 containers, 1 MiB frames fit
  // 32 and are held to 8, and 20 MiB frames fit 1 and are raised to 3. A size of 0 divides by 1,
  // which gives 8.
  int64_t fit = kAheadBytes / std::max<int64_t>(static_cast<int64_t>(frameBytes), 1);
  return static_cast<int>(std::clamp<int64_t>(
      fit, kMinContainers, static_cast<int64_t>(TVivVideoExtractor::kMaxContainers)));
}

void TExtractorWrapper::Cleanup() {
  // A lease elsewhere can keep the extractor alive through its owner reference, so the worker is
  // stopped here rather than left to the last reference.
  if (fExtractor) fExtractor->Stop();
  fExtractor.Reset();
  fSource.Reset();
}

void TExtractorWrapper::Prefetch(int64_t frame) {
  if (fExtractor) fExtractor->Prefetch(frame, false);
}

bool TExtractorWrapper::UseNearestFrame(
    int64_t frame, bool wait,
    const std::function<void(int64_t number, const TFramePlanes& frame)>& use) {
  if (!fExtractor) return false;
  // Waiting fails for a frame the file cannot give: the nearest one then.
  if (wait) fExtractor->Prefetch(frame, true);
  TVivVideoExtractor::TFrameLease lease = fExtractor->TakeNearest(frame);
  // An empty lease means no container holds a decoded frame yet, and use is not called.
  if (!lease) return false;
  const TYUVImage& image = lease.Image();
  // The number can differ from the one asked for. If 10 is wanted and containers hold 8 and 12,
  // the tie goes to 8.
  int64_t number = lease.FrameNumber();
  TFramePlanes planes;
  // For RGBA the rows sit in the first slot, and the other two slots get null with a pitch of 0.
  if (image.WantsRgba()) {
    planes.Planes = {image.Plane(kPlaneRgba), nullptr, nullptr};
    planes.Pitches = {image.Pitch(kPlaneRgba), 0, 0};
  } else {
    for (int plane : {kPlaneY, kPlaneU, kPlaneV}) {
      planes.Planes[static_cast<size_t>(plane)] = image.Plane(plane);
      planes.Pitches[static_cast<size_t>(plane)] = image.Pitch(plane);
    }
  }
  // The plane pointers are taken before the lease moves into the keeper. If use keeps no copy of
  // Keeper, the container goes back when planes goes out of scope at return.
  planes.Keeper = MakeRef<TLeasedFrame>(std::move(lease));
  use(number, planes);
  return true;
}

std::string TExtractorWrapper::ClipGuid() const {
  std::lock_guard guard(fClipLock);
  // Clip never stores a clip with an empty GUID, so this returns the GUID of the first clip added.
  for (const auto& clip : fClips)
    if (!clip->Guid().empty()) return clip->Guid();
  return {};
}

TRef<TVideoClip2> TExtractorWrapper::Clip(const std::string& guid, const TVideoTiming& keys,
                                          double showStart) {
  // An object of its own (no clip) shares nothing.
  if (guid.empty()) return MakeRef<TVideoClip2>(guid, keys, showStart);
  std::lock_guard guard(fClipLock);
  for (const auto& clip : fClips)
    if (SameText(clip->Guid(), guid)) return clip;
  fClips.push_back(MakeRef<TVideoClip2>(guid, keys, showStart));
  return fClips.back();
}

}  // namespace viv
