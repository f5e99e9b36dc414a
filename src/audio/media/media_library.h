// The media library: the one door to FFmpeg. Containers are opened through
// TMediaContainer (so they come from show files like everything else, and
// nothing else is opened) and their audio is decoded into interleaved 16-bit
// PCM. Every call into FFmpeg is serialised by one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "audio/decoders/media_info.h"
#include "base/ref_object.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;
struct AVChannelLayout;

namespace viv {

class TStream;
class TMediaContainer;
struct TStreamCallbacks;

// An opened container with one of its audio streams ready to decode.
class TMediaFile : public TRefObject {
 public:
  // The container in the stream, named "qwe" + extension for the format
  // guess; streamNumber selects the container's stream (-1: the best audio
  // stream). None when FFmpeg cannot open it or that stream is not audio.
  static TRef<TMediaFile> Open(TRef<TStream> stream, std::string_view extension, int streamNumber);
  // The same over a stream the caller keeps alive, read through callbacks.
  static TRef<TMediaFile> Open(void* stream, const TStreamCallbacks& callbacks,
                               std::string_view extension, int streamNumber);

  // ms; 0 when the container does not say.
  double Duration() const { return fDurationMs; }
  // 16-bit PCM: the stream's rate, its channels when 1, 2 or 6, else stereo.
  const TWaveFormat& Format() const { return fFormat; }
  // Appends the next decoded piece to out; false at the end of the stream or
  // on an error.
  bool DecodeNext(std::vector<uint8_t>& out);
  // The next piece starts at ms (decoded sound before it is dropped).
  bool Seek(double ms);
  // Ends the decoding or seek in progress (from any thread) and every later one.
  void Interrupt();

  TMediaFile();
  ~TMediaFile() override;

 protected:
  void Cleanup() override;

 private:
  bool OpenContainer(std::string_view extension, int streamNumber);
  bool Convert(std::vector<uint8_t>& out);
  // Converts frames of this layout and sample format into ours.
  bool SetUpConversion(const AVChannelLayout& layout, int sampleFormat);
  bool DecodeLocked(std::vector<uint8_t>& out);
  bool SeekLocked(double ms);
  // Where a decoded frame of `frames` samples with timestamp pts begins, in
  // samples of the stream's time line.
  int64_t FrameStart(int64_t pts, int frames) const;
  // A seek that landed after its target goes further back; false when it
  // cannot (decoding then goes on from where it landed).
  bool SeekFurtherBack();

  TRef<TStream> fOwnedStream;
  void* fStream = nullptr;
  const TStreamCallbacks* fCallbacks = nullptr;
  std::unique_ptr<TMediaContainer> fContainer;
  AVFormatContext* fFormatContext = nullptr;  // the container's
  AVCodecContext* fCodec = nullptr;
  SwrContext* fSwr = nullptr;
  AVPacket* fPacket = nullptr;
  AVFrame* fFrame = nullptr;
  int fStreamIndex = -1;
  double fDurationMs = 0;
  TWaveFormat fFormat;
  int64_t fSeekTarget = -1;  // in samples of the stream's time line, while dropping
  int64_t fSeekBack = 0;     // how far before the target the last seek went, in samples; -1: no further
  bool fLandedLate = false;
  int64_t fFirstSample = 0;  // where decoding from the start begins, in samples
  bool fFindFirst = false;
  bool fInputEnded = false;
  int fInChannels = 0;
  int fInSampleFormat = -1;
};

// A decoder of MS ADPCM blocks (libavcodec's adpcm_ms).
class TAdpcmBlockDecoder : public TRefObject {
 public:
  // None when the format cannot be decoded.
  static TRef<TAdpcmBlockDecoder> Create(const TWaveFormat& format);
  // Decodes whole blocks of data into interleaved 16-bit PCM appended to out;
  // false on a decoding error.
  bool Decode(const uint8_t* data, size_t blockBytes, std::vector<uint8_t>& out);

  TAdpcmBlockDecoder() = default;

 protected:
  void Cleanup() override;

 private:
  AVCodecContext* fCodec = nullptr;
  AVPacket* fPacket = nullptr;
  AVFrame* fFrame = nullptr;
};

}  // namespace viv
