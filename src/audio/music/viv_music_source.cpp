/*
 * Builds a show's music data once. The constructor finds the main section's music object and stops
 * with music disabled when music_disable is set. Otherwise it reads the background music into the
 * play list, reads the sync and full-play options, and lets ReadSlides fill one TSlideMusicInfo
 * per timeline slide. Last, it decides whether the play list repeats. ReadSlides has to run after
 * fCutComments is set, because it picks each comment's limit from it.
 */
#include "audio/music/viv_music_source.h"

#include <algorithm>
#include <limits>

#include "audio/music/music_options_reader.h"
#include "audio/music/video_sounds.h"
#include "base/exceptions.h"
#include "base/text.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"

namespace viv {

namespace {

const TIniObject* FindMusic(const TIniList* list) {
  if (list == nullptr) return nullptr;
  for (const TIniObject* object : list->Objects()) {
    if (SameText(object->ClassName(), kMusicClass)) return object;
  }
  return nullptr;
}

// Only a sound comment with a non-empty file name counts, and in ReadSlides such a slide cuts off
// the run of the comments before it.
bool HasNamedComment(const TIniObject* music) {
  if (music == nullptr) return false;
  for (const TIniObject* object : music->Objects()) {
    if (SameText(object->ClassName(), kSoundCommentClass) && !CommentFileName(*object).empty()) {
      return true;
    }
  }
  return false;
}

// Rounds with RoundTime and clamps to 0..INT32_MAX, so a negative span gives 0 and a huge one does
// not overflow.
int32_t LimitMs(double ms) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(RoundTime(ms), 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TVivMusicSource::TVivMusicSource(TRef<TVivSource> source) : fSource(std::move(source)) {
  VIV_ASSERT(fSource != nullptr, "Music source without a show");
  const TIniObject* music = FindMusic(fSource->MainSection());
  if (music != nullptr && music->ReadBool("music_disable", false)) {
    fMusicEnabled = false;
    return;
  }
  TMusicOptionsReader reader(&fSource->Project());
  reader.ReadMusic(music, {});
  fMainDescription = reader.MainDescription();
  if (reader.MainDuration() > 0) {
    fPlayList.Add({fMainDescription, 0, 0, static_cast<double>(reader.MainDuration())});
  }
  fRepeatMusic = reader.RepeatMusic();

  const TIniSection* main = fSource->MainSection();
  fSyncMode = main != nullptr && main->ReadBool("opt_syncmode", false);
  fCutComments = !(main != nullptr && main->ReadBool("opt_fullyplaysound", false));

  ReadSlides();

  // In sync mode, music that reaches the show's end, give or take kCoverSlack, is not repeated: a
  // show of 60000 ms with 59900 ms of music gives 60100 > 60000, so repeat goes off.
  if (fSyncMode && fRepeatMusic && fPlayList.TotalLength() + kCoverSlack > ShowDuration()) {
    fRepeatMusic = false;
  }
  fPlayList.SetRepeat(fRepeatMusic);
}

double TVivMusicSource::ShowDuration() const { return fSource->Timeline().ShowDuration(); }

void TVivMusicSource::ReadSlides() {
  const TSlideTimeline& timeline = fSource->Timeline();
  const int32_t count = timeline.SlideCount();
  std::vector<const TIniObject*> musics(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    musics[static_cast<size_t>(i)] = FindMusic(fSource->SlideSection(i));

  // Where a comment may run to when comments are not cut: the end of the slide
  // before the next one with a comment of its own, or of the last slide.
  std::vector<double> runEnd(static_cast<size_t>(count));
  double end = count > 0 ? timeline.Record(count - 1).EndTime : 0;
  // Walks backwards, so each slide gets the end in force after itself. For slides ending at 5000,
  // 9000 and 14000 with a named comment on index 1: index 2 gets 14000, index 1 gets 14000 and end
  // becomes 5000, and index 0 gets 5000.
  for (int32_t i = count; i-- > 0;) {
    runEnd[static_cast<size_t>(i)] = end;
    if (HasNamedComment(musics[static_cast<size_t>(i)]) && i > 0)
      end = timeline.Record(i - 1).EndTime;
  }

  const TVideoSoundCollector videos(*fSource);
  fSlides.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TSlideMusicInfo& info = fSlides.emplace_back();
    info.Timing = timeline.Record(i);
    info.SlideNumber = i == count - 1 ? 0 : i + 1;
    // A slide without a section has no comment.
    const std::vector<TExtraMusicItem> sounds = videos.Collect(i);
    const TIniObject* music = musics[static_cast<size_t>(i)];
    if (music == nullptr && sounds.empty()) continue;
    TMusicOptionsReader reader;
    const double start = info.Timing.StartTime;
    // The limit counts from the slide's start. A slide from 3000 to 8000 with runEnd 15000 gets
    // 5000 when comments are cut and 12000 otherwise.
    reader.CommentLimit =
        LimitMs((fCutComments ? info.Timing.EndTime : runEnd[static_cast<size_t>(i)]) - start);
    reader.ReadMusic(music, sounds);
    if (reader.CommentDuration() > 0 && !reader.CommentDescription().empty()) {
      info.CommentDescription = reader.CommentDescription();
      info.CommentDuration = reader.CommentDuration();
    }
  }
}

}  // namespace viv
