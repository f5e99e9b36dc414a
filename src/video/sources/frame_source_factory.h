// Which frame source plays a file: ".gif" names (any letter case) go to the
// GIF source when the GIF reader accepts the bytes, every other name to the
// FFmpeg source when the media library opens it.
#pragma once

#include <string_view>

#include "base/ref_object.h"
#include "base/stream.h"
#include "video/sources/frame_source.h"

namespace viv {

// None when no source accepts the file (a log line says why).
TRef<TFrameSource> CreateFrameSource(TRef<TStream> stream, std::string_view name);
// Whether CreateFrameSource would make a source (it makes one and drops it).
bool IsPlayableVideo(TRef<TStream> stream, std::string_view name);

}  // namespace viv
