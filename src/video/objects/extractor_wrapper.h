// The file holder: one per video file and slide host. It holds the file's
// frame source and the extractor that decodes it ahead, and the clips shown
// from it; video objects of every slide that shows the file share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/ref_object.h"
#include "video/extractor/video_extractor.h"
#include "video/objects/video_clip.h"
#include "video/sources/frame_source.h"

namespace viv {

class TVivSlideHost;

// What the frame source says of the file.
struct TVideoSourceInfo {
  std::string Kind;  // "ffmpeg" or "gif"
  std::string Codec;
  int32_t Width = 0, Height = 0;
  int AspectCode = 0;  // 0 none, 1 4:3, 2 16:9
  bool Interlaced = false;
  bool TopFieldFirst = false;
  double Fps = 0;
  int64_t FrameCount = 0;
  bool Rgba = false;
  bool Looping = false;
  // ms: the frame count at the frame rate.
  double Length() const { return Fps > 0 ? static_cast<double>(FrameCount) * 1000 / Fps : 0; }
};

// A decoded frame as the textures take it: Y, U and V planes (U and V at
// half width and height; none of them for a grey frame), or 0xAARRGGBB rows
// in the first plane. The pixels stay as they are while Keeper lives (it
// holds the frame's container leased).
struct TFramePlanes {
  std::array<const uint8_t*, 3> Planes{};
  std::array<size_t, 3> Pitches{};
  TRef<TRefObject> Keeper;
};

class TExtractorWrapper : public TRefObject {
 public:
  // Frame containers the holder hands its extractor: one shown by each
  // object's textures, the wanted frame and those after it, decoded ahead;
  // as many as kAheadBytes hold, at least kMinContainers.
  static constexpr int kMinContainers = 3;
  static constexpr int64_t kAheadBytes = int64_t{32} << 20;
  // The containers for frames of that many bytes.
  static int ContainersFor(size_t frameBytes);

  const std::string& FileName() const { return fFileName; }
  bool LoadFromDisk() const { return fLoadFromDisk; }
  // The GUID of the first clip shown from the file (empty when none).
  std::string ClipGuid() const;
  bool HasSource() const { return bool(fSource); }
  const TVideoSourceInfo& Info() const { return fInfo; }

  // The clip of that GUID, made on first use from its keys and start.
  TRef<TVideoClip2> Clip(const std::string& guid, const TVideoTiming& keys, double showStart);

  // Asks the extractor for a frame (decoded ahead, on its own thread).
  void Prefetch(int64_t frame);
  // Hands the decoded frame nearest to the wanted one to use; it cannot
  // change while the Keeper handed with it lives. With wait, the wanted
  // frame is decoded first (or its decoding failed). False when no frame is
  // decoded.
  bool UseNearestFrame(int64_t frame, bool wait,
                       const std::function<void(int64_t number, const TFramePlanes& frame)>& use);

 protected:
  void Cleanup() override;

 private:
  friend class TVideoFileList;
  TExtractorWrapper(std::string fileName, bool loadFromDisk);
  void Open(TVivSlideHost& host);

  std::string fFileName;
  bool fLoadFromDisk;
  TRef<TFrameSource> fSource;
  TRef<TVivVideoExtractor> fExtractor;
  TVideoSourceInfo fInfo;
  mutable std::mutex fClipLock;
  std::vector<TRef<TVideoClip2>> fClips;
};

// The file holders of one slide host. The list holds each holder; one only
// the list holds is dropped (its extractor stops) at the next look-up or
// DropUnused.
class TVideoFileList : public TRefObject {
 public:
  // The host's list, made on first use.
  static TRef<TVideoFileList> Of(TVivSlideHost& host);

  // Found by file name (letter case ignored) and disk flag, or made and its
  // file opened: a file no frame source takes makes a holder without source.
  TRef<TExtractorWrapper> FindOrMake(TVivSlideHost& host, const std::string& fileName,
                                     bool loadFromDisk);
  // Called by an object that let its holder go.
  void DropUnused();
  // Holders in the list, used or not yet dropped.
  size_t HolderCount();

 private:
  std::vector<TRef<TExtractorWrapper>> TakeUnused();

  std::mutex fLock;
  std::vector<TRef<TExtractorWrapper>> fHolders;
};

}  // namespace viv
