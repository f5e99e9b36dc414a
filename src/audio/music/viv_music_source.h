// Everything the music player plays for one show: the background music as a
// play list and, per slide, the sound comment mixed with the slide's videos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/music/play_list.h"
#include "base/ref_object.h"
#include "show/slide_timeline.h"

namespace viv {

class TVivSource;

struct TSlideMusicInfo {
  TSlideInfo Timing;
  int32_t SlideNumber = 0;  // 1-based; 0 for the last slide
  std::string CommentDescription;
  double CommentDuration = 0;
};

class TVivMusicSource : public TRefObject {
 public:
  // Reads the whole show once; the result does not change afterwards.
  explicit TVivMusicSource(TRef<TVivSource> source);

  static constexpr double kCoverSlack =
      200;  // ms of music short of the show still count as covering it

  const TVivSource& Source() const { return *fSource; }
  bool MusicEnabled() const { return fMusicEnabled; }
  bool SyncMode() const { return fSyncMode; }
  bool RepeatMusic() const { return fRepeatMusic; }
  bool CutComments() const { return fCutComments; }
  const TPlayList& PlayList() const { return fPlayList; }
  // The main description as read, also when it is too short to be played.
  const std::string& MainDescription() const { return fMainDescription; }
  size_t SlideInfoCount() const { return fSlides.size(); }
  const TSlideMusicInfo& SlideInfo(size_t index) const { return fSlides.at(index); }
  double ShowDuration() const;

 private:
  void ReadSlides();

  TRef<TVivSource> fSource;
  bool fMusicEnabled = true;
  bool fSyncMode = false;
  bool fRepeatMusic = false;
  bool fCutComments = true;
  TPlayList fPlayList;
  std::string fMainDescription;
  std::vector<TSlideMusicInfo> fSlides;
};

}  // namespace viv
