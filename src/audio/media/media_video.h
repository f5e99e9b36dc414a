// The video side of the media library: one video stream of a container
// opened through TMediaContainer (the show's own stream, nothing else),
// decoded frame by frame by number, and the decoded picture copied out as
// 4:2:0 planes, BGRA rows or BGR rows. Every call into FFmpeg holds
// TMediaLibraryLocks (the stream lock, then the library lock).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref_object.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace viv {

class TStream;
class TMediaContainer;

enum class TVideoCodec : uint8_t { Mpeg2, Mpeg4, H264, Xvid, Other };
// Yuv420: the decoder's pictures are planar 4:2:0 and go out as they are;
// Rgb32: packed 32-bit RGB; Other: converted.
enum class TVideoPixels : uint8_t { Yuv420, Rgb32, Other };
enum class TVideoFieldOrder : uint8_t { Unknown, Progressive, TopFirst, BottomFirst };

// Of the pixel formats a decoder offers for a stream, the one it is asked for:
// the graphics card's (deviceFormat) when offered, else the first one decoded
// in memory; -1 when there is none. Formats are FFmpeg's numbers.
int ChooseDecodingFormat(std::span<const int> offered, int deviceFormat);
// FFmpeg's number of a pixel format by its name ("yuv420p", "vaapi"); -1 when unknown.
int MediaPixelFormat(const std::string& name);

// What the stream says of itself when opened.
struct TVideoStreamFacts {
  int32_t Width = 0;
  int32_t Height = 0;
  double FramesPerSecond = 0;
  // The stream's own count (exact), else its duration in frames; 0 when it
  // says neither.
  int64_t FrameCount = 0;
  bool FrameCountExact = false;
  // Width / height a pixel shows; 0 when unknown.
  double SampleAspect = 0;
  TVideoFieldOrder FieldOrder = TVideoFieldOrder::Unknown;
  // The values of the container's and the stream's text tags.
  std::vector<std::string> TagValues;
  TVideoCodec Codec = TVideoCodec::Other;
  TVideoPixels Pixels = TVideoPixels::Other;
};

class TMediaVideo : public TRefObject {
 public:
  // The best video stream of the container in stream, ready to decode. The
  // extension only helps the format guess. None when there is no video
  // stream FFmpeg can decode. When the stream states at most maxPixels
  // pixels, the decoder refuses pictures of more; a larger stated size is
  // the caller's to refuse before decoding.
  static TRef<TMediaVideo> Open(TRef<TStream> stream, std::string_view extension,
                                int64_t maxPixels);

  const TVideoStreamFacts& Facts() const { return fFacts; }

  // Makes frame n (counted from the stream's first picture) the decoder's
  // picture: the one held stays, a frame a little ahead is reached by
  // decoding on, any other from the key frame before it. Past the stream's
  // end the last picture decoded stands for it. 0, or an FFmpeg error code
  // (negative).
  int DecodeFrame(int64_t n);
  // The frame number of the picture held, or -1.
  int64_t HeldFrame() const { return fHeld; }
  // The number of the last picture, found by decoding from the key frame
  // before the frame given to the end; -1 when nothing decodes there.
  int64_t LastFrameNumber(int64_t near);
  // Decodes up to count pictures from the start and reads their interlace
  // flags: true when one of them says interlaced.
  bool ProbeInterlace(int count, bool& topFieldFirst);

  // The picture held, as planes of the stream's size (U and V half size,
  // rounded up); converted when the stream is not planar 4:2:0.
  bool CopyPlanes(const std::array<uint8_t*, 3>& planes, const std::array<size_t, 3>& pitches);
  // As 0xAARRGGBB (B, G, R, A bytes); as B, G, R bytes.
  bool CopyBgra(uint8_t* rows, size_t pitch);
  bool CopyBgr(uint8_t* rows, size_t pitch);

  // Pictures the decoder has produced so far.
  int64_t DecodedPictures() const { return fDecoded.load(); }
  // The same for every video of the process (for benchmarks).
  static int64_t PicturesDecodedInProcess();
  // Ends the decoding in progress (from any thread) and every later one.
  void Interrupt();

  TMediaVideo();
  ~TMediaVideo() override;

 protected:
  void Cleanup() override;

 private:
  bool OpenStream(int64_t maxPixels);
  // Decodes on the graphics card where the decoder offers a device that opens.
  void UseDecodingDevice(const AVCodec& decoder);
  // A picture in the device's memory comes to fScratch in memory; 0 or an error.
  int TakeFromDevice();
  void ReadFacts();
  // The next picture into fFrame with its number; 0, AVERROR_EOF or an error.
  int NextPicture(int64_t& number);
  int SeekBefore(int64_t n);
  // Learns from the first key packet read whether the container's index
  // times are decoding or presentation times.
  void NoteIndexTimes();
  // Frame n's time as the index counts it; INT64_MIN when out of range.
  int64_t IndexTime(int64_t n) const;
  int DecodeLocked(int64_t n);
  // The number of the key frame at or before n by the container's index; -1
  // when it has none.
  int64_t KeyFrameBefore(int64_t n);
  int SeekStart();
  int64_t NumberOf(int64_t pts) const;
  // The number of the picture in fScratch; false when nothing says it.
  bool NumberPicture(int64_t& number);
  void PlaceByTime(int64_t pts, int64_t& number);
  // Whether the packet read goes to the decoder.
  bool TakePacket();
  bool Convert(int format, const std::array<uint8_t*, 3>& planes,
               const std::array<size_t, 3>& pitches);

  TRef<TStream> fStream;
  std::unique_ptr<TMediaContainer> fContainer;
  AVFormatContext* fFormat = nullptr;  // the container's
  AVCodecContext* fCodec = nullptr;
  AVPacket* fPacket = nullptr;
  AVFrame* fFrame = nullptr;    // the picture held
  AVFrame* fScratch = nullptr;  // decoding target until a picture is taken
  SwsContext* fSws = nullptr;
  int fDeviceFormat = -1;  // AV_PIX_FMT_NONE without a decoding device
  int fStreamIndex = -1;
  TVideoStreamFacts fFacts;
  double fTicksPerFrame = 1;  // stream time base ticks
  int64_t fOriginPts = 0;
  // Index times + fIndexOffset = presentation times (the B-frame delay of
  // an index of decoding times, else 0).
  int64_t fIndexOffset = 0;
  bool fIndexOffsetKnown = false;
  bool fOriginKnown = false;
  int64_t fHeld = -1;
  int64_t fLastNumber = -1;  // of the last picture decoded; -1 after a seek
  bool fAtStart = true;      // no seek since the start: pictures without times count up
  // MPEG streams time only some pictures: after the first picture of a seek
  // the others are counted.
  bool fCountPictures = false;
  int fUnplaced = 0;  // pictures passed over since the last one placed
  bool fSawDecodeTimes = false;
  // Counting pictures: the time of the key packet decoding began with, or
  // INT64_MIN (FFmpeg's "no time") before it came.
  int64_t fSyncPts = INT64_MIN;
  bool fInputEnded = false;
  std::atomic<int64_t> fDecoded{0};
};

}  // namespace viv
