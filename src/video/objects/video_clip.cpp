/*
 * Reads the timing keys of a video object's or clip's block, finds a clip's block in the tracks
 * section, and moves a shared clip's timing onto one slide's time base.
 */
#include "video/objects/video_clip.h"

#include "base/text.h"
#include "project/ini_tree.h"

namespace viv {
namespace {

constexpr std::string_view kClipClass = "VideoClip";

}  // namespace

TVideoTiming TVideoClip2::OnSlide(double slideStart) const {
  TVideoTiming timing = fKeys;
  // A clip starting at show time 5000 with StartVIVTime 0, seen on a slide that starts at 8000,
  // gets -3000: the video began 3000 ms before the slide.
  timing.StartVIVTime -= slideStart - fShowStart;
  return timing;
}

TVideoTiming ReadVideoTiming(const TIniList& keys) {
  TVideoTiming timing;
  timing.StartVIVTime = keys.ReadReal("StartVIVTime", 0);
  timing.StartVideoTime = keys.ReadReal("StartVideoTime", 0);
  timing.Duration = keys.ReadReal("Duration", TVideoTiming::kDefaultDuration);
  timing.FPSMultiplier = keys.ReadReal("FPSMultiplier", 1);
  return timing;
}

const TIniObject* FindVideoClip(const TIniSection* tracks, std::string_view guid) {
  if (!tracks || guid.empty()) return nullptr;
  for (const TIniObject* object : tracks->Objects())
    if (SameText(object->ClassName(), kClipClass) && SameText(object->ReadText("ClipGUID"), guid))
      return object;
  return nullptr;
}

}  // namespace viv
