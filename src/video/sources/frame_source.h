// A frame source: a video file or an animated picture seen as numbered
// frames of one size at a fixed rate, decoded on request into a frame
// container (yuv_image.h) or a 24-bit picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ref_object.h"
#include "video/sources/yuv_image.h"

namespace viv {

class TBitmap;

// The largest frame a source accepts: no side above the drawer's largest
// texture side (T3DYUV::kMaxSide), and no more pixels than two 8K frames, so
// that one container stays below 100 MiB however the header lies.
inline constexpr int32_t kMaxFrameSide = 16384;
inline constexpr int64_t kMaxFramePixels = int64_t{8192} * 8192;
// True when a frame of width x height is accepted; otherwise logs why the
// video named is refused.
bool FrameSizeAllowed(int64_t width, int64_t height, std::string_view name);

// The grey table of plane 3: full-range grey 0 ... 255 to limited-range grey
// e = trunc(i x 0.8588235294117647 + 16) as 5-6-5 bits, (e div 4) x 32 +
// (e div 8) x 2049.
const std::array<uint16_t, 256>& GreyTable();
// The full-range grey of a B, G, R(, A) pixel (BT.601 weights).
uint8_t GreyOfBgra(const uint8_t* pixel);

// Display-aspect codes.
inline constexpr int kAspectNone = 0;
inline constexpr int kAspect4x3 = 1;
inline constexpr int kAspect16x9 = 2;

class TFrameSource : public TRefObject {
 public:
  // Everything below is fixed when the source is made: read from any thread.
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // kAspectNone, kAspect4x3 or kAspect16x9.
  int AspectCode() const { return fAspectCode; }
  bool Interlaced() const { return fInterlaced; }
  bool TopFieldFirst() const { return fTopFieldFirst; }
  double FramesPerSecond() const { return fFramesPerSecond; }
  // Frames come as RGBA (plane 4) by nature; containers for it want Rgba.
  bool IsRgba() const { return fRgba; }
  // At least 1.
  int64_t FrameCount() const { return fFrameCount; }
  // The length that plays: FrameCount() x 1000 / FramesPerSecond() ms.
  double DurationMs() const { return static_cast<double>(fFrameCount) * 1000.0 / fFramesPerSecond; }
  // Frames past the end start again (an endlessly looping GIF): frame n
  // shows what frame n mod FrameCount() shows.
  bool Looping() const { return fLooping; }
  // "MPEG2", "MPEG4", "H264", "XVID" or "OTHER" for videos; "GIF" for GIFs.
  const std::string& CodecName() const { return fCodecName; }
  // "ffmpeg" or "gif".
  virtual std::string_view KindName() const = 0;
  // The file name it was made with (for log lines).
  const std::string& Name() const { return fName; }

  // Decodes frame n (0 ... FrameCount() - 1; larger numbers are taken as the
  // last frame, negative as 0) into the container, whose size must be the
  // source's. False, with a log line, when it could not: the container then
  // keeps what it held. Not thread-safe: one thread (the source's extractor
  // worker) decodes at a time. Asking for the frame decoded last decodes
  // nothing.
  virtual bool GetFrame(int64_t n, TYUVImage& image) = 0;
  // The same into a 24-bit picture (TPixelFormat::Rgb24) of the source's size.
  virtual bool GetFrame24(int64_t n, TBitmap& picture) = 0;
  // From any thread: the decode in progress and every later one end soon
  // (failing); used when the source is dropped while its worker decodes.
  virtual void Interrupt() {}

 protected:
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int fAspectCode = kAspectNone;
  bool fInterlaced = false;
  bool fTopFieldFirst = false;
  double fFramesPerSecond = 25.0;
  bool fRgba = false;
  int64_t fFrameCount = 1;
  bool fLooping = false;
  std::string fCodecName;
  std::string fName;
};

}  // namespace viv
