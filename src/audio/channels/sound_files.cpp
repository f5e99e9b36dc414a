/*
 * Cuts the name at its last '?', so "a.mp4?2" becomes "a.mp4".
 */
#include "audio/channels/sound_files.h"

namespace viv {

std::string SoundFileName(std::string_view name) {
  size_t mark = name.rfind('?');
  return std::string(mark == std::string_view::npos ? name : name.substr(0, mark));
}

}  // namespace viv
