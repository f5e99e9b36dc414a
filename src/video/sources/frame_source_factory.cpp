/*
 * Picks the frame source from the file name alone: a ".gif" suffix goes to the GIF source and any
 * other name to the media-library source. When the chosen source refuses, the other one is not
 * tried.
 */
#include "video/sources/frame_source_factory.h"

#include <string>

#include "base/log.h"
#include "base/text.h"
#include "video/sources/gif_video_source.h"
#include "video/sources/win_video_source.h"

namespace viv {
namespace {

constexpr std::string_view kGifExtension = ".gif";

bool IsGifName(std::string_view name) {
  // A name shorter than the suffix, such as "gif", is never a GIF name.
  return name.size() >= kGifExtension.size() &&
         SameText(name.substr(name.size() - kGifExtension.size()), kGifExtension);
}

}  // namespace

TRef<TFrameSource> CreateFrameSource(TRef<TStream> stream, std::string_view name) {
  if (!stream) return nullptr;
  TRef<TFrameSource> source;
  if (IsGifName(name)) {
    source = TGifVideoSource::Open(std::move(stream), name);
  } else {
    source = TWinVideoSource::Open(std::move(stream), name);
  }
  if (!source) LogLine("No frame source plays \"" + std::string(name) + "\"");
  return source;
}

bool IsPlayableVideo(TRef<TStream> stream, std::string_view name) {
  // The stream is handed over, and the source made from it is dropped at once.
  return CreateFrameSource(std::move(stream), name) != nullptr;
}

}  // namespace viv
