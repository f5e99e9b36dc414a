// A clip: a video described once in the show's "Tracks" section and shown
// by a video object on each slide it spans. One per clip and file holder;
// the objects of every slide it spans share it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/ref_object.h"
#include "video/objects/video_time.h"

namespace viv {

class TIniList;
class TIniObject;
class TIniSection;

class TVideoClip2 : public TRefObject {
 public:
  // keys: the timing of the clip's block; showStart: where the clip starts
  // on the show's time line.
  TVideoClip2(std::string guid, const TVideoTiming& keys, double showStart)
      : fGuid(std::move(guid)), fKeys(keys), fShowStart(showStart) {}

  const std::string& Guid() const { return fGuid; }
  const TVideoTiming& Keys() const { return fKeys; }
  double ShowStart() const { return fShowStart; }
  // The clip's timing on the time base of a slide that starts at slideStart
  // (show time): its StartVIVTime counts from the clip's start.
  TVideoTiming OnSlide(double slideStart) const;

 private:
  std::string fGuid;
  TVideoTiming fKeys;
  double fShowStart;
};

// The timing keys of a video object's or a clip's block.
TVideoTiming ReadVideoTiming(const TIniList& keys);
// The "VideoClip" block of the section whose ClipGUID is guid (letter case
// ignored); none for an empty GUID or a missing section.
const TIniObject* FindVideoClip(const TIniSection* tracks, std::string_view guid);

}  // namespace viv
