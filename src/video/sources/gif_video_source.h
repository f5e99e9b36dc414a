// Frames of an animated GIF through the player's GIF reader, on a time grid
// of the shortest delay: frame n shows the GIF frame up at n x that delay.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/stream.h"
#include "image/bitmap.h"
#include "video/sources/frame_source.h"

namespace viv {

class TGifReader;

class TGifVideoSource : public TFrameSource {
 public:
  // None when the GIF reader does not accept the bytes.
  static TRef<TGifVideoSource> Open(TRef<TStream> stream, std::string_view name);

  std::string_view KindName() const override { return "gif"; }
  bool GetFrame(int64_t n, TYUVImage& image) override;
  bool GetFrame24(int64_t n, TBitmap& picture) override;

  // The GIF frame shown as frame n (on the grid of the shortest delay).
  size_t GifFrameAt(int64_t n) const;
  // GIF frames composed so far (for tests: asking twice composes once).
  int64_t ComposedFrames() const { return fComposed; }
  // GIF frames drawn while composing (for tests: where composing started).
  int64_t DrawnGifFrames() const;
  // The GIF frames whose key frames the reader keeps now.
  std::vector<size_t> KeyFrameIndices() const;

  TGifVideoSource() = default;

 private:
  // The picture of frame n (32 bits), composed unless it is the one held.
  const TBitmap* Picture(int64_t n);

  TRef<TGifReader> fReader;
  std::vector<int64_t> fStartsMs;  // where each GIF frame starts, from the first
  int64_t fLengthMs = 0;
  int64_t fShortestMs = 0;
  size_t fHeldIndex = SIZE_MAX;
  TRef<TBitmap> fHeld;
  int64_t fComposed = 0;
};

}  // namespace viv
