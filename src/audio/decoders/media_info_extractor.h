// Reads the media-info record of a sound file from its first bytes.
#pragma once

#include <string_view>

#include "audio/decoders/media_info.h"

namespace viv {

class TStream;

class TMediaInfoExtractor {
 public:
  // name is the file's name as the show gives it; its extension chooses the
  // reader, and a number after its last "?" selects the audio stream of a file
  // read by the media library. Unknown files give kind Unknown.
  static TMediaInfo Extract(TStream& stream, std::string_view name);

  // The readers on their own. Each leaves the record untouched and returns
  // false when it does not recognise the file.
  static bool ReadRiff(TStream& stream, TMediaInfo& info);
  // bitRateHint in bit/s (0: the first header's bit rate).
  static bool ReadMpeg(TStream& stream, uint32_t bitRateHint, TMediaInfo& info);
  static bool ReadExternal(TStream& stream, std::string_view name, TMediaInfo& info);
};

// The extension of the part of name before its last "?", with its dot
// (".mp3"), lower case; empty when there is none.
std::string SoundFileExtension(std::string_view name);
// The number after the last "?" of name; -1 when there is none.
int SoundStreamNumber(std::string_view name);

}  // namespace viv
