#include "audio/music/video_sounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/text.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"

namespace viv {

namespace {

constexpr std::string_view kVideoClass = "Video";
constexpr std::string_view kClipClass = "VideoClip";
constexpr std::string_view kKeyFrameClass = "KeyPoint";
constexpr std::string_view kGifExtension = ".gif";
constexpr double kDefaultVideoDuration = 10000;

int32_t RoundMs(double value) {
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp<double>(
      value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

// Video objects of a slide tree, depth first, keyframe blocks skipped.
template <class F>
void ForEachVideo(const TIniList& root, F&& visit) {
  std::vector<std::pair<const TIniList*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->Objects().size()) {
      stack.pop_back();
      continue;
    }
    const TIniObject* object = list->Objects()[next++];
    if (SameText(object->ClassName(), kKeyFrameClass)) continue;
    if (SameText(object->ClassName(), kVideoClass)) visit(*object);
    stack.emplace_back(object, 0);
  }
}

bool MutedOrScaled(const TIniList& keys) {
  return keys.ReadBool("Mute", false) || keys.ReadReal("FPSMultiplier", 1) != 1;
}

std::string SoundFile(const TIniList& keys) {
  std::string name = keys.ReadText("FileName");
  if (name.empty()) return name;
  if (keys.ReadBool("LoadFromDisk", false)) name.insert(0, kDiskPrefix);
  return name;
}

}  // namespace

TVideoSoundCollector::TVideoSoundCollector(const TVivSource& source) : fSource(source) {
  if (const TIniSection* tracks = source.Project().FindSection("Tracks")) {
    for (const TIniObject* object : tracks->Objects()) {
      if (!SameText(object->ClassName(), kClipClass)) continue;
      const std::string guid = object->ReadText("ClipGUID");
      if (!guid.empty()) fClips[FoldCase(guid)] = object;
    }
  }
  if (fClips.empty()) return;
  for (int32_t i = 0; i < source.SlideCount(); ++i) {
    const TIniSection* slide = source.SlideSection(i);
    if (slide == nullptr) continue;
    ForEachVideo(*slide, [&](const TIniObject& video) {
      const std::string guid = video.ReadText("ClipGUID");
      if (!guid.empty()) fClipFirstSlide.try_emplace(FoldCase(guid), i);
    });
  }
}

double TVideoSoundCollector::SlideRoom(int32_t index) const {
  const TSlideTimeline& timeline = fSource.Timeline();
  const TSlideInfo& slide = timeline.Record(index);
  double out = slide.OutEffectTime;
  if (index == timeline.SlideCount() - 1) {
    out = fSource.RepeatMode() == TRepeatMode::Repeat ? timeline.GetEffectTime(0) : 0;
  }
  return slide.EndTime - slide.StartTime + out;
}

std::vector<TExtraMusicItem> TVideoSoundCollector::Collect(int32_t index) const {
  std::vector<TExtraMusicItem> sounds;
  const TIniSection* slide = fSource.SlideSection(index);
  if (slide == nullptr) return sounds;
  std::unordered_set<std::string> taken;
  ForEachVideo(*slide, [&](const TIniObject& video) {
    TExtraMusicItem sound;
    const std::string guid = FoldCase(video.ReadText("ClipGUID"));
    auto clip = guid.empty() ? fClips.end() : fClips.find(guid);
    if (clip != fClips.end()) {
      const TIniObject& keys = *clip->second;
      auto first = fClipFirstSlide.find(guid);
      const bool startsEarlier = first != fClipFirstSlide.end() && first->second < index;
      if (MutedOrScaled(keys) || startsEarlier || !taken.insert(guid).second) return;
      sound.FileName = SoundFile(keys);
      sound.Duration = RoundMs(keys.ReadReal("Duration", kDefaultVideoDuration));
      sound.BeginTime = RoundMs(keys.ReadReal("StartVideoTime", 0));
      sound.TimeLine = RoundMs(keys.ReadReal("StartVIVTime", 0));
    } else {
      if (MutedOrScaled(video)) return;
      const double start = video.ReadReal("StartVIVTime", 0);
      sound.FileName = SoundFile(video);
      sound.TimeLine = RoundMs(start);
      sound.BeginTime = RoundMs(video.ReadReal("StartVideoTime", 0));
      sound.Duration = RoundMs(
          std::min(video.ReadReal("Duration", kDefaultVideoDuration), SlideRoom(index) - start));
    }
    if (sound.FileName.empty() || EndsWithText(sound.FileName, kGifExtension)) return;
    sounds.push_back(std::move(sound));
  });
  return sounds;
}

}  // namespace viv
