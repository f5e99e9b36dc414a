#include "audio/music/music_options_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/exceptions.h"
#include "base/log.h"
#include "base/text.h"
#include "project/ini_tree.h"
#include "project/value_syntax.h"

namespace viv {

namespace {

constexpr std::string_view kItemClass = "TMusicItem";
constexpr std::string_view kTrackClass = "TMusicTrack";
constexpr std::string_view kOptionsClass = "TMusicOptions";
constexpr int32_t kNoForcedStart = -1;
constexpr int64_t kNoLimit = 2147483647;
constexpr int32_t kUnityVolume = 1000;
constexpr double kEnvelopeRate = 44100.0;  // frames per second of VolumeParams positions
constexpr double kUnityGain = 65536.0;     // 16.16 fixed point

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t RoundToInt64(double value) {
  if (!(value == value)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(value, -9.0e15, 9.0e15)));
}

int32_t ReadNumber(const TIniList& list, std::string_view key, int32_t defaultValue = 0) {
  return list.ReadInteger(key, defaultValue);
}

int32_t NonNegative(int32_t value) { return std::max(value, 0); }

// The item's fade-in, fade-out and constant volume, over an item of length d.
std::optional<TVolumeParams> FadeEnvelope(int32_t fadeIn, int32_t fadeOut, int64_t volume,
                                          int64_t d) {
  if (fadeIn <= 0 && fadeOut <= 0 && volume == kUnityVolume) return std::nullopt;
  const int32_t v = Saturate(volume);
  TVolumeParams envelope;
  if (fadeIn > 0) {
    envelope.AddPoint(0, 0);
    envelope.AddPoint(fadeIn, v);
  }
  if (fadeOut > 0) {
    envelope.AddPoint(Saturate(d - fadeOut), v);
    envelope.AddPoint(Saturate(d), 0);
  }
  if (envelope.Points().empty()) {
    envelope.AddPoint(0, v);
    envelope.AddPoint(Saturate(d), v);
  }
  return envelope;
}

// A bad number in an envelope drops that envelope only, so one typo does not
// silence the show.
void AddVolumeParams(const TIniList& object, int64_t startTime, int64_t length,
                     TVolumeParamsList& list) {
  const std::string text = object.ReadText("VolumeParams");
  if (text.empty()) return;
  try {
    std::vector<TVolumeItem> points = ParseVolumeParams(text, startTime, length);
    if (!points.empty()) list.Envelopes().emplace_back(std::move(points));
  } catch (const EConvertError& error) {
    LogLine(error.Message());
  }
}

// Every object below root in depth-first order, without recursion.
template <class F>
void WalkObjects(const TIniList& root, F&& visit) {
  std::vector<std::pair<const TIniList*, size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->Objects().size()) {
      stack.pop_back();
      continue;
    }
    const TIniObject* object = list->Objects()[next++];
    if (visit(*object)) stack.emplace_back(object, 0);
  }
}

}  // namespace

std::vector<TVolumeItem> ParseVolumeParams(std::string_view text, int64_t startTime,
                                           int64_t length) {
  std::vector<TVolumeItem> points;
  std::optional<int64_t> previousTime;
  for (std::string_view entry : SplitFields(text, ',')) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view positionText = entry.substr(0, colon);
    const std::string_view gainText = entry.substr(colon + 1);
    const std::optional<int32_t> position = ParseInt32(positionText);
    if (!position)
      throw EConvertError("\"" + std::string(positionText) + "\" is not a valid integer value");
    const std::optional<int32_t> gain = ParseInt32(gainText);
    if (!gain)
      throw EConvertError("\"" + std::string(gainText) + "\" is not a valid integer value");

    int64_t t = RoundToInt64(*position / kEnvelopeRate * 1000.0);
    if (previousTime && t <= *previousTime) t = *previousTime + 1;
    previousTime = t;
    const int64_t r = t - startTime;
    const int64_t v = RoundToInt64(*gain / kUnityGain * 1000.0);
    if (r < length) {
      points.push_back({Saturate(r), Saturate(v)});
      continue;
    }
    int64_t last = v;
    if (!points.empty()) {
      const double r0 = points.back().Time;
      const double v0 = points.back().Volume;
      last = RoundToInt64(v0 + (static_cast<double>(v) - v0) * (static_cast<double>(length) - r0) /
                                   (static_cast<double>(r) - r0));
    }
    points.push_back({Saturate(length), Saturate(last)});
    break;
  }
  return points;
}

std::string CommentFileName(const TIniObject& comment) {
  std::string name = comment.ReadText("FileName");
  if (LowerCase(name) == "error") name.clear();
  return name;
}

// --- reader

struct TMusicOptionsReader::TWorkEntry {
  const TIniObject* Item = nullptr;  // none: a track marker
  int32_t ForcedStart = kNoForcedStart;
  int64_t ItemLimit = kNoLimit;
};

TMusicOptionsReader::TMusicOptionsReader(const TIniFile* project) {
  if (project == nullptr) return;
  const TIniSection* times = project->FindSection("Times");
  int64_t count = times ? std::max(times->ReadInteger("opt_slidescount", 0), 0) : 0;
  // Each slide needs its own line in "Times"; a larger count is not allocated.
  count = std::min<int64_t>(count, times ? static_cast<int64_t>(times->Count()) : 0);
  fSlideStarts.assign(static_cast<size_t>(std::max<int64_t>(count, 1)), 0);
  for (size_t i = 1; i < static_cast<size_t>(count); ++i) {
    const int32_t start = times->ReadInteger("opt_synchpos" + std::to_string(i), 0);
    fSlideStarts[i] = std::max(start, fSlideStarts[i - 1]);
  }
  for (int64_t j = 0; j < count; ++j) {
    const TIniSection* slide = project->FindSection("Slide" + std::to_string(j + 1));
    if (slide == nullptr) continue;
    const std::string linked = slide->ReadText("LinkedAudio");
    size_t pos = 0;
    while (pos < linked.size() && linked[pos] == '{') {
      const size_t close = linked.find('}', pos);
      const size_t end = close == std::string::npos ? linked.size() : close + 1;
      fLinkedItems[linked.substr(pos, end - pos)] = static_cast<int32_t>(j);
      pos = end;
    }
  }
}

void TMusicOptionsReader::ReadMusic(const TIniObject* music,
                                    const std::vector<TExtraMusicItem>& videoSounds) {
  fMain = {};
  fComment = {};
  fMainDescription.clear();
  fCommentDescription.clear();
  fRepeatMusic = false;

  std::vector<TWorkEntry> work;
  const TIniObject* comment = nullptr;
  if (music != nullptr) {
    WalkObjects(*music, [&](const TIniObject& object) {
      const std::string& cls = object.ClassName();
      if (SameText(cls, kItemClass)) {
        work.push_back({&object});
      } else if (SameText(cls, kOptionsClass)) {
        fRepeatMusic = object.ReadBool("IsRepeat", false);
      } else if (SameText(cls, kSoundCommentClass)) {
        comment = &object;
      } else if (SameText(cls, kTrackClass) && !object.ReadBool("IsMute", false)) {
        if (work.empty() || work.back().Item != nullptr) work.push_back({});
        return true;
      }
      return false;
    });
  }
  if (!work.empty() && work.back().Item == nullptr) work.pop_back();
  PlaceTracks(work);
  fMainDescription = fMain.SaveDescription();
  ReadComment(comment, videoSounds);
}

void TMusicOptionsReader::PlaceTracks(std::vector<TWorkEntry>& work) {
  // Forced starts, and the limits they put on the items before them on their track.
  for (TWorkEntry& entry : work) {
    if (entry.Item == nullptr) continue;
    auto linked = fLinkedItems.find(entry.Item->ReadText("GUID"));
    if (linked == fLinkedItems.end() || linked->second < 0 ||
        static_cast<size_t>(linked->second) >= fSlideStarts.size()) {
      continue;
    }
    int64_t forced = fSlideStarts[static_cast<size_t>(linked->second)];
    const int32_t crossMode = ReadNumber(*entry.Item, "CrossMode");
    if (crossMode == 0) {
      forced = std::max<int64_t>(forced - NonNegative(ReadNumber(*entry.Item, "Cross")), 0);
    } else if (crossMode == 1) {
      forced += NonNegative(ReadNumber(*entry.Item, "Pause"));
    }
    entry.ForcedStart = Saturate(forced);
  }
  int64_t limit = kNoLimit;
  for (size_t i = work.size(); i-- > 0;) {
    TWorkEntry& entry = work[i];
    if (entry.Item == nullptr) {
      limit = kNoLimit;
      continue;
    }
    entry.ItemLimit = limit;
    if (entry.ForcedStart >= 0) limit = std::min<int64_t>(limit, entry.ForcedStart);
  }

  int64_t longest = 0;
  int64_t p = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    const TWorkEntry& entry = work[i];
    if (entry.Item == nullptr) {
      p = 0;
      continue;
    }
    const TIniObject& object = *entry.Item;
    int32_t crossMode = ReadNumber(object, "CrossMode");
    int32_t cross = ReadNumber(object, "Cross");
    int32_t pause = ReadNumber(object, "Pause");
    if (entry.ForcedStart >= 0) {
      p = entry.ForcedStart;
      crossMode = cross = pause = 0;
    }
    const bool trackStart = p == 0;
    int64_t c = p;
    if (crossMode == 0) c = p - NonNegative(cross);
    if (crossMode == 1) c = p + NonNegative(pause);
    // A negative length would move the track backwards; it plays nothing.
    int64_t d = NonNegative(ReadNumber(object, "Duration"));
    if (entry.ItemLimit < c + d) d = std::max<int64_t>(entry.ItemLimit - c, 0);
    if (crossMode == 1 && pause > 0) p += pause;

    const int32_t volume = ReadNumber(object, "Volume", 100);
    const int32_t startTime = ReadNumber(object, "StartTime");
    TCompositeItem item;
    item.FileName = object.ReadText("FileName");
    item.TimeLine = Saturate(p);
    item.BeginTime = startTime;
    item.Duration = Saturate(d);
    if (auto fade = FadeEnvelope(ReadNumber(object, "FadeIn"), ReadNumber(object, "FadeOut"),
                                 int64_t{volume} * 10, d)) {
      item.Volumes.Envelopes().push_back(std::move(*fade));
    }
    std::optional<TVolumeParams> crossFade;
    if (crossMode == 0 && cross > 0) {
      crossFade.emplace();
      crossFade->AddPoint(0, 0);
      crossFade->AddPoint(cross, 1000);
      if (!trackStart) {
        p = std::max<int64_t>(p - cross, 0);
        item.TimeLine = Saturate(std::max<int64_t>(int64_t{item.TimeLine} - cross, 0));
      }
    }
    if (i + 1 < work.size() && work[i + 1].Item != nullptr && work[i + 1].ForcedStart < 0) {
      const TIniObject& next = *work[i + 1].Item;
      const int32_t nextCross = ReadNumber(next, "Cross");
      if (ReadNumber(next, "CrossMode") == 0 && nextCross > 0) {
        if (!crossFade) crossFade.emplace();
        crossFade->AddPoint(Saturate(d - nextCross), 1000);
        crossFade->AddPoint(Saturate(d), 0);
      }
    }
    if (crossFade) item.Volumes.Envelopes().push_back(std::move(*crossFade));
    AddVolumeParams(object, startTime, d, item.Volumes);
    p += d;
    longest = std::max(longest, p);
    // A silent or nameless item only keeps its place on the track.
    if (volume != 0 && !item.FileName.empty()) fMain.Items.push_back(std::move(item));
  }
  fMain.Duration = Saturate(longest);
}

void TMusicOptionsReader::ReadComment(const TIniObject* comment,
                                      const std::vector<TExtraMusicItem>& videoSounds) {
  int64_t length = 0;
  const std::string fileName = comment ? CommentFileName(*comment) : std::string();
  if (!fileName.empty()) {
    const int32_t pause = NonNegative(ReadNumber(*comment, "Pause"));
    // A negative length counts as none, leaving the pause.
    length = int64_t{NonNegative(ReadNumber(*comment, "Duration"))} + pause;
    if (CommentLimit > 0 && CommentLimit < length) length = CommentLimit;
    VIV_ASSERT(length >= 0, "Incorrect music time");
    // The comment itself starts after the pause, so it plays what is left
    // of the length and fades out before the description ends.
    const int64_t played = std::max<int64_t>(length - pause, 0);
    const int32_t startTime = ReadNumber(*comment, "StartTime");
    TCompositeItem& item = fComment.AddItem(fileName, pause, startTime, Saturate(played));
    if (auto fade = FadeEnvelope(ReadNumber(*comment, "FadeIn"), ReadNumber(*comment, "FadeOut"),
                                 int64_t{ReadNumber(*comment, "Volume", 100)} * 10, played)) {
      item.Volumes.Envelopes().push_back(std::move(*fade));
    }
    AddVolumeParams(*comment, startTime, played, item.Volumes);
  }
  int64_t duration = length;
  for (const TExtraMusicItem& video : videoSounds) {
    TCompositeItem& item =
        fComment.AddItem(video.FileName, video.TimeLine, video.BeginTime, video.Duration);
    if (video.Volume != 1.0f) {
      const int32_t w = Saturate(RoundToInt64(video.Volume * 1000.0));
      item.Volumes.Envelopes().emplace_back(std::vector<TVolumeItem>{{0, w}, {video.Duration, w}});
    }
    duration = std::max(duration, int64_t{video.TimeLine} + video.Duration);
  }
  fComment.Duration = Saturate(duration);
  if (!fComment.Items.empty()) fCommentDescription = fComment.SaveDescription();
}

}  // namespace viv
