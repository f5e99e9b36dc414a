// Frames of a video file, decoded by FFmpeg through the media library
// (audio/media/media_video.h), the one door to it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/stream.h"
#include "video/sources/frame_source.h"

namespace viv {

class TMediaVideo;

class TWinVideoSource : public TFrameSource {
 public:
  // None, with a log line, when the media library finds no video stream it
  // can decode in the file, its frames are larger than allowed, or it holds
  // no frame.
  static TRef<TWinVideoSource> Open(TRef<TStream> stream, std::string_view name);

  std::string_view KindName() const override { return "ffmpeg"; }
  bool GetFrame(int64_t n, TYUVImage& image) override;
  bool GetFrame24(int64_t n, TBitmap& picture) override;
  void Interrupt() override;

  // Frames decoded into the decoder's picture so far (the seeks and the
  // frames passed on the way to a wanted one included).
  int64_t DecodedPictures() const;

  TWinVideoSource();
  ~TWinVideoSource() override;

 protected:
  void Cleanup() override;

 private:
  // Decodes frame n unless it is the one decoded last; logs a failure (the
  // text given, else the GetFrame one).
  bool Decode(int64_t n, std::string_view failure);
  bool CopyGrey(TYUVImage& image);

  TRef<TMediaVideo> fMedia;
  int64_t fLastDecoded = -1;
  std::vector<uint8_t> fScratch;  // full-size pictures on the way to the grey plane
};

}  // namespace viv
