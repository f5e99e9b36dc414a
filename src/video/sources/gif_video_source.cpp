/*
 * Turns an animated GIF into numbered frames at a fixed rate. Open reads the whole file, builds
 * the reader and records each GIF frame's start, the total length and the shortest delay.
 * GifFrameAt maps a frame number onto that time grid. Picture composes the GIF frame that number
 * falls on and keeps the last one composed. GetFrame and GetFrame24 convert that 32-bit picture,
 * laid over black, into whatever the container or bitmap asks for.
 */
#include "video/sources/gif_video_source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/log.h"
#include "image/loaders/gif_loader.h"
#include "image/picture_limits.h"
#include "image/picture_registry.h"

namespace viv {
namespace {

// BT.601 limited-range YUV of a B, G, R pixel, in 1/1000 steps.
uint8_t LumaOf(int r, int g, int b) {
  // White gives 16 + (255 x 859 + 500) / 1000 = 235, and black gives 16.
  return static_cast<uint8_t>(16 + (r * 257 + g * 504 + b * 98 + 500) / 1000);
}
uint8_t ChromaU(int r, int g, int b) {
  // 128500 is the centre value 128 times 1000, plus 500 for rounding. Any grey (r = g = b) gives
  // exactly 128, and pure blue gives 240.
  return static_cast<uint8_t>((-r * 148 - g * 291 + b * 439 + 128500) / 1000);
}
uint8_t ChromaV(int r, int g, int b) {
  // These weights also sum to zero, so every grey lands on 128.
  return static_cast<uint8_t>((r * 439 - g * 368 - b * 71 + 128500) / 1000);
}

// A pixel of a 32-bit picture over black (planes carry no alpha).
void OverBlack(const uint8_t* pixel, int& r, int& g, int& b) {
  int alpha = pixel[3];
  // Multiplies each colour by alpha with rounding: alpha 0 gives black, 255 keeps the colour, and
  // a value of 200 at alpha 128 becomes 100.
  r = (pixel[2] * alpha + 127) / 255;
  g = (pixel[1] * alpha + 127) / 255;
  b = (pixel[0] * alpha + 127) / 255;
}

}  // namespace

TRef<TGifVideoSource> TGifVideoSource::Open(TRef<TStream> stream, std::string_view name) {
  if (!stream) return nullptr;
  std::string bytes;
  try {
    // Reads from the start wherever the stream was left. Any exception thrown while reading makes
    // the file unplayable instead of passing the exception on.
    stream->Seek(0, TSeekOrigin::Begin);
    bytes = ReadPictureFile(*stream, name);
  } catch (const std::exception&) {
    return nullptr;
  }
  auto reader = TGifReader::Open(std::move(bytes), std::string(name));
  if (!reader) return nullptr;
  if (!FrameSizeAllowed(reader->Width(), reader->Height(), name)) return nullptr;
  auto source = MakeRef<TGifVideoSource>();
  source->fName = std::string(name);
  source->fReader = reader;
  source->fWidth = reader->Width();
  source->fHeight = reader->Height();
  source->fFramesPerSecond = reader->FramesPerSecond();
  source->fFrameCount = std::max<int64_t>(reader->FrameCount(), 1);
  // The reader's count is kept even when it is kGifEndlessFrames, so frame numbers run far past
  // the frames the file holds.
  source->fLooping = reader->FrameCount() == kGifEndlessFrames;
  source->fRgba = true;
  source->fCodecName = "GIF";
  int64_t start = 0;
  int shortest = reader->Frames().front().DelayMs;
  // Example: delays of 100, 50 and 100 ms give starts 0, 100 and 150, a length of 250 and a
  // shortest delay of 50, so frames step every 50 ms.
  for (const TGifFrameInfo& frame : reader->Frames()) {
    source->fStartsMs.push_back(start);
    start += frame.DelayMs;
    shortest = std::min(shortest, frame.DelayMs);
  }
  source->fLengthMs = start;
  source->fShortestMs = shortest;
  return source;
}

int64_t TGifVideoSource::DrawnGifFrames() const { return fReader->DrawnFrames(); }

std::vector<size_t> TGifVideoSource::KeyFrameIndices() const { return fReader->KeyFrameIndices(); }

size_t TGifVideoSource::GifFrameAt(int64_t n) const {
  n = std::clamp<int64_t>(n, 0, fFrameCount - 1);
  // Frames past the GIF's length come round again (an endless loop counts
  // far more frames than the file holds).
  int64_t time = (n * fShortestMs) % fLengthMs;
  // upper_bound finds the first start after the time, so the entry before it is the GIF frame
  // showing then. With the example above, n = 3 is 150 ms and gives GIF frame 2, while n = 5 wraps
  // to 0 ms and gives GIF frame 0.
  auto after = std::upper_bound(fStartsMs.begin(), fStartsMs.end(), time);
  return static_cast<size_t>(after - fStartsMs.begin()) - 1;
}

const TBitmap* TGifVideoSource::Picture(int64_t n) {
  size_t index = GifFrameAt(n);
  // Only one composed picture is kept, so moving back and forth between two GIF frames composes a
  // frame on each move.
  if (index == fHeldIndex && fHeld) return fHeld.Get();
  try {
    fHeld = fReader->ComposeFrame(index);
    fHeldIndex = index;
    ++fComposed;
  } catch (const EPictureBudget&) {
    fHeld.Reset();
    fHeldIndex = SIZE_MAX;
  }
  if (!fHeld) LogLine("GetFrame " + std::to_string(n) + " of file " + fName + " Error= -1");
  return fHeld.Get();
}

bool TGifVideoSource::GetFrame(int64_t n, TYUVImage& image) {
  // A container of another size is refused without a log line.
  if (image.Width() != fWidth || image.Height() != fHeight) return false;
  const TBitmap* picture = Picture(n);
  if (!picture) return false;
  const size_t width = static_cast<size_t>(fWidth);
  // The container's wishes are checked in order: RGBA first, then 16-bit grey, then the Y, U and V
  // planes.
  if (image.WantsRgba()) {
    if (!image.HasPlane(kPlaneRgba)) {
      LogLine("RGBA data not found");
      return false;
    }
    // 32-bit pictures keep 0xAARRGGBB in memory order B, G, R, A, as the plane.
    for (int32_t y = 0; y < fHeight; ++y)
      std::memcpy(image.Plane(kPlaneRgba) + image.Pitch(kPlaneRgba) * y, picture->Row(y),
                  width * 4);
    return true;
  }
  if (image.WantsGrey()) {
    const auto& table = GreyTable();
    for (int32_t y = 0; y < fHeight; ++y) {
      auto* row =
          reinterpret_cast<uint16_t*>(image.Plane(kPlaneGrey16) + image.Pitch(kPlaneGrey16) * y);
      const uint8_t* from = picture->Row(y);
      for (size_t x = 0; x < width; ++x) {
        uint8_t over[4];
        int r, g, b;
        // The pixel is laid over black first, so transparent pixels come out dark.
        OverBlack(from + x * 4, r, g, b);
        over[0] = static_cast<uint8_t>(b);
        over[1] = static_cast<uint8_t>(g);
        over[2] = static_cast<uint8_t>(r);
        row[x] = table[GreyOfBgra(over)];
      }
    }
    return true;
  }
  uint8_t* luma = image.Plane(kPlaneY);
  uint8_t* u = image.Plane(kPlaneU);
  uint8_t* v = image.Plane(kPlaneV);
  if (!luma || !u || !v) {
    LogLine("YUV data not found");
    return false;
  }
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* from = picture->Row(y);
    uint8_t* row = luma + image.Pitch(kPlaneY) * y;
    for (size_t x = 0; x < width; ++x) {
      int r, g, b;
      OverBlack(from + x * 4, r, g, b);
      row[x] = LumaOf(r, g, b);
    }
  }
  // Chroma of the top left pixel of each 2 x 2 block.
  for (int32_t y = 0; y < image.PlaneHeight(kPlaneU); ++y) {
    const uint8_t* from = picture->Row(y * 2);
    for (int32_t x = 0; x < image.PlaneWidth(kPlaneU); ++x) {
      int r, g, b;
      OverBlack(from + static_cast<size_t>(x) * 8, r, g, b);
      u[image.Pitch(kPlaneU) * y + x] = ChromaU(r, g, b);
      v[image.Pitch(kPlaneV) * y + x] = ChromaV(r, g, b);
    }
  }
  return true;
}

bool TGifVideoSource::GetFrame24(int64_t n, TBitmap& picture) {
  const TBitmap* frame = Picture(n);
  if (!frame) {
    LogLine("GetFrame24 Error");
    return false;
  }
  if (picture.Format() != TPixelFormat::Rgb24 || picture.Width() != fWidth ||
      picture.Height() != fHeight) {
    LogLine("RGB data not found");
    return false;
  }
  for (int32_t y = 0; y < fHeight; ++y) {
    const uint8_t* from = frame->Row(y);
    uint8_t* row = picture.Row(y);
    for (int32_t x = 0; x < fWidth; ++x) {
      int r, g, b;
      OverBlack(from + static_cast<size_t>(x) * 4, r, g, b);
      // Rgb24 rows are written as B, G, R, one byte each; alpha is dropped after the pixel is laid
      // over black.
      row[x * 3] = static_cast<uint8_t>(b);
      row[x * 3 + 1] = static_cast<uint8_t>(g);
      row[x * 3 + 2] = static_cast<uint8_t>(r);
    }
  }
  return true;
}

}  // namespace viv
