/*
 * Plays every non-GIF file through the media library. Open sets up the media reader, checks the
 * frame size and decodes frame 0 to prove there is a picture. It then settles the frame count and
 * works out interlacing from tags, from the stream's field order or by probing the first frames.
 * GetFrame and GetFrame24 go through Decode, which clamps the frame number and skips a repeat of
 * the last decoded frame. The decoded picture is then copied out as BGRA, 16-bit grey, Y/U/V
 * planes or 24-bit BGR. Interrupt and Cleanup act on the same media reader.
 */
#include "video/sources/win_video_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/media/media_video.h"
#include "base/log.h"
#include "image/bitmap.h"

namespace viv {
namespace {

// The interlace tags a show's authoring tool writes into the files it makes.
constexpr std::string_view kTopFieldFirstTag = "Quorvane_ITFA";
// Either tag marks the file as interlaced and sets the field order before the stream's own field
// order is consulted.
constexpr std::string_view kBottomFieldFirstTag = "Quorvane_ITFB";
// Streams that do not say whether they are interlaced show it in their first frames.
constexpr int kInterlaceProbeFrames = 3;
// Display aspects within this of 4:3 or 16:9 get their code.
constexpr double kAspectTolerance = 0.01;
constexpr double kAspect4x3Ratio = 4.0 / 3.0;
constexpr double kAspect16x9Ratio = 16.0 / 9.0;
constexpr int kLumaBlack = 16;
constexpr int kLumaRange = 219;

std::string_view Extension(std::string_view name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("\\/");
  // Only a dot in the last part of the path counts: "clip.mp4" gives ".mp4", while "dir.v\\clip"
  // gives an empty extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot);
}

const char* CodecText(TVideoCodec codec) {
  switch (codec) {
    case TVideoCodec::Mpeg2: return "MPEG2";
    case TVideoCodec::Mpeg4: return "MPEG4";
    case TVideoCodec::H264: return "H264";
    case TVideoCodec::Xvid: return "XVID";
    case TVideoCodec::Other: break;
  }
  return "OTHER";
}

int AspectCodeOf(const TVideoStreamFacts& facts) {
  // A sample aspect of zero or less is treated as unknown.
  if (facts.SampleAspect <= 0) return kAspectNone;
  // Example: 720 x 576 with a sample aspect of 16/15 gives 768 / 576 = 1.333, which is within 1%
  // of 4:3.
  double display = facts.SampleAspect * facts.Width / facts.Height;
  if (std::abs(display / kAspect4x3Ratio - 1) < kAspectTolerance) return kAspect4x3;
  if (std::abs(display / kAspect16x9Ratio - 1) < kAspectTolerance) return kAspect16x9;
  return kAspectNone;
}

uint8_t FullRangeOfLuma(uint8_t y) {
  // Maps limited luma 16 ... 235 back to 0 ... 255 with rounding: 16 gives 0 and 235 gives 255.
  // Values outside that range are clamped.
  int grey = ((y - kLumaBlack) * 255 + kLumaRange / 2) / kLumaRange;
  return static_cast<uint8_t>(std::clamp(grey, 0, 255));
}

}  // namespace

TWinVideoSource::TWinVideoSource() = default;
TWinVideoSource::~TWinVideoSource() = default;

TRef<TWinVideoSource> TWinVideoSource::Open(TRef<TStream> stream, std::string_view name) {
  auto source = MakeRef<TWinVideoSource>();
  source->fName = std::string(name);
  source->fMedia = TMediaVideo::Open(std::move(stream), Extension(name), kMaxFramePixels);
  if (!source->fMedia) {
    LogLine("Video \"" + source->fName + "\": no video stream the media library can decode");
    return nullptr;
  }
  const TVideoStreamFacts& facts = source->fMedia->Facts();
  if (!FrameSizeAllowed(facts.Width, facts.Height, name)) return nullptr;
  source->fWidth = facts.Width;
  source->fHeight = facts.Height;
  source->fFramesPerSecond = facts.FramesPerSecond;
  source->fCodecName = CodecText(facts.Codec);
  source->fRgba = facts.Pixels == TVideoPixels::Rgb32;
  source->fAspectCode = AspectCodeOf(facts);
  // A stream with no picture plays nothing, whatever its header counts.
  int first = source->fMedia->DecodeFrame(0);
  if (first < 0) {
    LogLine("Video \"" + source->fName + "\" holds no frame (Error= " + std::to_string(first) +
            ")");
    return nullptr;
  }
  source->fFrameCount = std::max<int64_t>(facts.FrameCount, 1);
  if (!facts.FrameCountExact) {
    // A count from the duration is an estimate (MPEG streams state theirs
    // from the last time stamp they find): the last picture tells.
    int64_t last = source->fMedia->LastFrameNumber(source->fFrameCount - 1);
    if (last >= 0) source->fFrameCount = last + 1;
  }

  bool tagged = false;
  // The first matching tag wins.
  for (const std::string& value : facts.TagValues) {
    if (value == kTopFieldFirstTag || value == kBottomFieldFirstTag) {
      source->fInterlaced = true;
      source->fTopFieldFirst = value == kTopFieldFirstTag;
      tagged = true;
      break;
    }
  }
  if (!tagged) {
    switch (facts.FieldOrder) {
      case TVideoFieldOrder::Progressive: break;
      case TVideoFieldOrder::TopFirst:
      case TVideoFieldOrder::BottomFirst:
        source->fInterlaced = true;
        source->fTopFieldFirst = facts.FieldOrder == TVideoFieldOrder::TopFirst;
        break;
      case TVideoFieldOrder::Unknown: {
        bool topFirst = false;
        // When the stream gives no field order, the probe decides. Top-field-first is set only
        // when the probe finds interlacing.
        source->fInterlaced = source->fMedia->ProbeInterlace(kInterlaceProbeFrames, topFirst);
        source->fTopFieldFirst = source->fInterlaced && topFirst;
        break;
      }
    }
  }
  return source;
}

void TWinVideoSource::Cleanup() {
  // The media reader is released before the base class cleans up.
  fMedia.Reset();
  TFrameSource::Cleanup();
}

void TWinVideoSource::Interrupt() {
  // With no media reader there is nothing to stop.
  if (fMedia) fMedia->Interrupt();
}

int64_t TWinVideoSource::DecodedPictures() const { return fMedia ? fMedia->DecodedPictures() : 0; }

bool TWinVideoSource::Decode(int64_t n, std::string_view failure) {
  n = std::clamp<int64_t>(n, 0, fFrameCount - 1);
  // A repeat of the last successful frame decodes nothing. After a failure fLastDecoded is -1, so
  // the next request decodes again.
  if (n == fLastDecoded) return true;
  int code = fMedia->DecodeFrame(n);
  if (code < 0) {
    // An empty failure text selects the generic line with the frame number and error code;
    // GetFrame24 passes its own text.
    LogLine(failure.empty() ? "GetFrame " + std::to_string(n) + " of file " + fName +
                                  " Error= " + std::to_string(code)
                            : std::string(failure));
    fLastDecoded = -1;
    return false;
  }
  fLastDecoded = n;
  return true;
}

bool TWinVideoSource::GetFrame(int64_t n, TYUVImage& image) {
  // A size mismatch is logged before anything is decoded.
  if (image.Width() != fWidth || image.Height() != fHeight) {
    LogLine("GetFrame " + std::to_string(n) + " of file " + fName + ": container size " +
            std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
            " is not the video's");
    return false;
  }
  if (!Decode(n, {})) return false;
  if (image.WantsRgba()) {
    if (!image.HasPlane(kPlaneRgba) ||
        !fMedia->CopyBgra(image.Plane(kPlaneRgba), image.Pitch(kPlaneRgba))) {
      LogLine("RGBA data not found");
      return false;
    }
    return true;
  }
  // Grey must be converted rather than copied, so it goes through a scratch buffer.
  if (image.WantsGrey()) return CopyGrey(image);
  if (!image.HasPlane(kPlaneY) || !image.HasPlane(kPlaneU) || !image.HasPlane(kPlaneV) ||
      !fMedia->CopyPlanes({image.Plane(kPlaneY), image.Plane(kPlaneU), image.Plane(kPlaneV)},
                          {image.Pitch(kPlaneY), image.Pitch(kPlaneU), image.Pitch(kPlaneV)})) {
    LogLine("YUV data not found");
    return false;
  }
  return true;
}

bool TWinVideoSource::CopyGrey(TYUVImage& image) {
  const auto& table = GreyTable();
  size_t width = static_cast<size_t>(fWidth);
  uint8_t* target = image.Plane(kPlaneGrey16);
  if (!target) return false;
  if (fRgba) {
    // The scratch buffer holds one tightly packed BGRA copy with a pitch of width x 4, and it is
    // reused across calls.
    fScratch.resize(width * 4 * static_cast<size_t>(fHeight));
    if (!fMedia->CopyBgra(fScratch.data(), width * 4)) return false;
    for (int32_t y = 0; y < fHeight; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(target + image.Pitch(kPlaneGrey16) * y);
      const uint8_t* from = fScratch.data() + width * 4 * static_cast<size_t>(y);
      for (size_t x = 0; x < width; ++x) row[x] = table[GreyOfBgra(from + x * 4)];
    }
    return true;
  }
  // Halves round up: a 5 x 3 frame needs 15 luma bytes plus two 3 x 2 chroma planes, 27 bytes in
  // all.
  size_t halfWidth = (width + 1) / 2;
  size_t halfHeight = static_cast<size_t>(fHeight + 1) / 2;
  size_t lumaBytes = width * static_cast<size_t>(fHeight);
  fScratch.resize(lumaBytes + 2 * halfWidth * halfHeight);
  uint8_t* u = fScratch.data() + lumaBytes;
  if (!fMedia->CopyPlanes({fScratch.data(), u, u + halfWidth * halfHeight},
                          {width, halfWidth, halfWidth})) {
    LogLine("YUV data not found");
    return false;
  }
  // Only the luma is read. It is widened back to full range before the grey table narrows it
  // again.
  for (int32_t y = 0; y < fHeight; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(target + image.Pitch(kPlaneGrey16) * y);
    const uint8_t* from = fScratch.data() + width * static_cast<size_t>(y);
    for (size_t x = 0; x < width; ++x) row[x] = table[FullRangeOfLuma(from[x])];
  }
  return true;
}

bool TWinVideoSource::GetFrame24(int64_t n, TBitmap& picture) {
  // The frame is decoded before the bitmap is checked, so a wrong bitmap still leaves this frame
  // as the last one decoded.
  if (!Decode(n, "GetFrame24 Error")) return false;
  if (picture.Format() != TPixelFormat::Rgb24 || picture.Width() != fWidth ||
      picture.Height() != fHeight || !fMedia->CopyBgr(picture.Data(), picture.Stride())) {
    LogLine("RGB data not found");
    return false;
  }
  return true;
}

}  // namespace viv
