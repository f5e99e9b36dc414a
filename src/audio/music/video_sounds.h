// The sound of a slide's video objects, taken from the objects themselves or
// from the clips in "[Tracks]" that run across slides.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "audio/music/music_options_reader.h"
#include "container/file_accessor.h"

namespace viv {

class TVivSource;
class TIniObject;

class TVideoSoundCollector {
 public:
  // Finds every clip and the first slide that shows it.
  explicit TVideoSoundCollector(const TVivSource& source);

  // The video sounds of slide index (0-based); none for a missing section.
  std::vector<TExtraMusicItem> Collect(int32_t index) const;

 private:
  // Slide time available to a video: the slide and its outgoing transition.
  double SlideRoom(int32_t index) const;

  const TVivSource& fSource;
  std::unordered_map<std::string, const TIniObject*> fClips;  // by folded ClipGUID
  std::unordered_map<std::string, int32_t> fClipFirstSlide;   // by folded ClipGUID
};

}  // namespace viv
