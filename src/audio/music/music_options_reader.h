// Reads the music blocks of a project into composite descriptions: the
// background music with its tracks, cross-fades and forced starts, and a
// slide's sound comment together with the sound of its videos.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audio/music/composite_params.h"

namespace viv {

class TIniFile;
class TIniObject;

inline constexpr std::string_view kMusicClass = "Music";
inline constexpr std::string_view kSoundCommentClass = "TSoundComment";

// A video's sound, to be mixed into its slide's comment.
struct TExtraMusicItem {
  std::string FileName;
  int32_t TimeLine = 0;  // from the slide start
  int32_t BeginTime = 0;
  int32_t Duration = 0;
  float Volume = 1.0f;
};

// The envelope of a "VolumeParams" value for an item that starts startTime ms
// into its file and plays length ms; none when the value gives no point.
// Raises EConvertError for a number that is not an integer.
std::vector<TVolumeItem> ParseVolumeParams(std::string_view text, int64_t startTime,
                                           int64_t length);

// The file of a sound comment: "error" stands for none.
std::string CommentFileName(const TIniObject& comment);

class TMusicOptionsReader {
 public:
  // With a project: slide starts and linked items come from it. Without one
  // (slide comments) both stay empty.
  explicit TMusicOptionsReader(const TIniFile* project = nullptr);

  const std::vector<int32_t>& SlideStarts() const { return fSlideStarts; }
  // GUID text -> slide index, compared as exact text.
  const std::unordered_map<std::string, int32_t>& LinkedItems() const { return fLinkedItems; }

  // The comment is cut to this length; 0: no limit. Set before ReadMusic.
  int32_t CommentLimit = 0;

  // Rebuilds every output from a Music object (or none) and a slide's video sounds.
  void ReadMusic(const TIniObject* music, const std::vector<TExtraMusicItem>& videoSounds);

  const TCompositeParams& Main() const { return fMain; }
  const TCompositeParams& Comment() const { return fComment; }
  const std::string& MainDescription() const { return fMainDescription; }
  int32_t MainDuration() const { return fMain.Duration; }
  bool RepeatMusic() const { return fRepeatMusic; }
  const std::string& CommentDescription() const { return fCommentDescription; }
  int32_t CommentDuration() const { return fComment.Duration; }

 private:
  struct TWorkEntry;
  void ReadComment(const TIniObject* comment, const std::vector<TExtraMusicItem>& videoSounds);
  void PlaceTracks(std::vector<TWorkEntry>& work);

  std::vector<int32_t> fSlideStarts;
  std::unordered_map<std::string, int32_t> fLinkedItems;
  TCompositeParams fMain;
  TCompositeParams fComment;
  std::string fMainDescription;
  std::string fCommentDescription;
  bool fRepeatMusic = false;
};

}  // namespace viv
