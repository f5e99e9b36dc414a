#include "audio/media/media_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "audio/media/media_container.h"
#include "audio/streams/stream_callbacks.h"
#include "base/log.h"
#include "base/stream.h"

namespace viv {
namespace {

// A frame rate outside this is a damaged header; such streams play at the default.
constexpr double kMaxFramesPerSecond = 1000;
constexpr double kDefaultFramesPerSecond = 25;
// A wanted frame at most this many frames after the last one decoded is
// reached by decoding on; farther ones by seeking.
constexpr int64_t kForwardFrames = 30;
constexpr uint8_t kOpaque = 0xFF;
// Pictures after a seek that carry no time of their own are passed over
// until one does; after this many decoding starts again from the start.
constexpr int kMaxUnplacedPictures = 250;

double Rate(AVRational rate) {
  if (rate.num <= 0 || rate.den <= 0) return 0;
  double value = av_q2d(rate);
  return value > 0 && value <= kMaxFramesPerSecond ? value : 0;
}

TVideoCodec CodecOf(const AVCodecParameters& parameters) {
  switch (parameters.codec_id) {
    case AV_CODEC_ID_MPEG2VIDEO: return TVideoCodec::Mpeg2;
    case AV_CODEC_ID_H264: return TVideoCodec::H264;
    case AV_CODEC_ID_MPEG4:
      return parameters.codec_tag == MKTAG('X', 'V', 'I', 'D') ? TVideoCodec::Xvid
                                                               : TVideoCodec::Mpeg4;
    default: return TVideoCodec::Other;
  }
}

bool IsRgb32(int format) {
  switch (format) {
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0RGB:
    case AV_PIX_FMT_RGB0:
    case AV_PIX_FMT_0BGR:
    case AV_PIX_FMT_BGR0: return true;
    default: return false;
  }
}

TVideoFieldOrder FieldOrderOf(AVFieldOrder order) {
  switch (order) {
    case AV_FIELD_PROGRESSIVE: return TVideoFieldOrder::Progressive;
    case AV_FIELD_TT:
    case AV_FIELD_TB: return TVideoFieldOrder::TopFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT: return TVideoFieldOrder::BottomFirst;
    default: return TVideoFieldOrder::Unknown;
  }
}

std::atomic<int64_t> gPicturesDecoded{0};

void AddTagValues(const AVDictionary* tags, std::vector<std::string>& values) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)))
    if (entry->value) values.emplace_back(entry->value);
}

// Decoding devices of this machine's graphics card whose pictures FFmpeg can
// hand back, in the order they are tried.
constexpr AVHWDeviceType kDecodingDevices[] = {AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_CUDA};

// The device of a type, opened once for the whole process and shared by its
// videos; none when it does not open (no such card or driver), which is
// remembered too.
AVBufferRef* OpenedDecodingDevice(AVHWDeviceType type) {
  static std::mutex lock;
  static std::map<AVHWDeviceType, AVBufferRef*> opened;
  std::lock_guard guard(lock);
  auto found = opened.find(type);
  if (found == opened.end()) {
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0) < 0) device = nullptr;
    found = opened.emplace(type, device).first;
  }
  return found->second;
}

enum AVPixelFormat PickDecodingFormat(AVCodecContext* codec, const enum AVPixelFormat* offered) {
  std::vector<int> formats;
  for (const enum AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format)
    formats.push_back(*format);
  auto* deviceFormat = static_cast<const int*>(codec->opaque);
  return static_cast<enum AVPixelFormat>(
      ChooseDecodingFormat(formats, deviceFormat ? *deviceFormat : AV_PIX_FMT_NONE));
}

}  // namespace

int ChooseDecodingFormat(std::span<const int> offered, int deviceFormat) {
  if (deviceFormat != AV_PIX_FMT_NONE &&
      std::find(offered.begin(), offered.end(), deviceFormat) != offered.end())
    return deviceFormat;
  for (int format : offered) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL)) return format;
  }
  return AV_PIX_FMT_NONE;
}

int MediaPixelFormat(const std::string& name) { return av_get_pix_fmt(name.c_str()); }

TMediaVideo::TMediaVideo() = default;
TMediaVideo::~TMediaVideo() = default;

TRef<TMediaVideo> TMediaVideo::Open(TRef<TStream> stream, std::string_view extension,
                                    int64_t maxPixels) {
  if (!stream) return nullptr;
  auto video = MakeRef<TMediaVideo>();
  video->fStream = stream;
  TMediaLibraryLocks lock;
  video->fContainer = TMediaContainer::Open(stream.Get(), PlayerStreamCallbacks(), extension);
  if (!video->fContainer || !video->OpenStream(maxPixels)) return nullptr;
  return video;
}

bool TMediaVideo::OpenStream(int64_t maxPixels) {
  fFormat = fContainer->Context();
  const AVCodec* decoder = nullptr;
  fStreamIndex = av_find_best_stream(fFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (fStreamIndex < 0 || !decoder) return false;
  AVStream* stream = fFormat->streams[fStreamIndex];
  // A cover picture of a sound file is no video.
  if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
  fCodec = avcodec_alloc_context3(decoder);
  if (!fCodec || avcodec_parameters_to_context(fCodec, stream->codecpar) < 0) return false;
  // A stated size above the limit is its caller's to refuse, with the size
  // in its report; otherwise the decoder refuses pictures that grow past it.
  if (int64_t{stream->codecpar->width} * stream->codecpar->height <= maxPixels)
    fCodec->max_pixels = maxPixels;
#if defined(__SANITIZE_THREAD__)
  // FFmpeg's own threads are not instrumented: ThreadSanitizer cannot see how
  // they hand frames and buffers over and would report races that are not there.
  fCodec->thread_count = 1;
#else
  // Every core decodes (frames and slices in parallel, as FFmpeg's own
  // tools do): one thread alone is slower than real time for large frames.
  fCodec->thread_count = 0;
  fCodec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
#endif
  UseDecodingDevice(*decoder);
  if (avcodec_open2(fCodec, decoder, nullptr) < 0) return false;
  fPacket = av_packet_alloc();
  fFrame = av_frame_alloc();
  fScratch = av_frame_alloc();
  if (!fPacket || !fFrame || !fScratch) return false;
  ReadFacts();
  return true;
}

void TMediaVideo::UseDecodingDevice(const AVCodec& decoder) {
#if defined(__SANITIZE_THREAD__)
  // The device's driver threads are not instrumented either.
  return;
#endif
  for (AVHWDeviceType type : kDecodingDevices) {
    for (int i = 0;; ++i) {
      const AVCodecHWConfig* config = avcodec_get_hw_config(&decoder, i);
      if (!config) break;
      if (config->device_type != type ||
          !(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
        continue;
      AVBufferRef* device = OpenedDecodingDevice(type);
      if (!device) break;
      fCodec->hw_device_ctx = av_buffer_ref(device);
      if (!fCodec->hw_device_ctx) return;
      // A stream the device cannot take (a profile it lacks) decodes in memory.
      fDeviceFormat = config->pix_fmt;
      fCodec->opaque = &fDeviceFormat;
      fCodec->get_format = PickDecodingFormat;
      LogLine("Video decoded on the graphics card (" +
              std::string(av_hwdevice_get_type_name(type)) + ")");
      return;
    }
  }
}

int TMediaVideo::TakeFromDevice() {
  if (fDeviceFormat < 0 || fScratch->format != fDeviceFormat) return 0;
  AVFrame* picture = av_frame_alloc();
  if (!picture) return AVERROR(ENOMEM);
  int copied = av_hwframe_transfer_data(picture, fScratch, 0);
  if (copied >= 0) copied = av_frame_copy_props(picture, fScratch);
  av_frame_unref(fScratch);
  if (copied >= 0) av_frame_move_ref(fScratch, picture);
  av_frame_free(&picture);
  return copied < 0 ? copied : 0;
}

void TMediaVideo::ReadFacts() {
  AVStream* stream = fFormat->streams[fStreamIndex];
  const AVCodecParameters& parameters = *stream->codecpar;
  fFacts.Width = parameters.width;
  fFacts.Height = parameters.height;
  double fps = Rate(stream->avg_frame_rate);
  if (fps == 0) fps = Rate(stream->r_frame_rate);
  if (fps == 0) fps = kDefaultFramesPerSecond;
  fFacts.FramesPerSecond = fps;
  double timeBase = av_q2d(stream->time_base);
  fTicksPerFrame = timeBase > 0 ? 1.0 / (fps * timeBase) : 1.0;
  double seconds = 0;
  if (stream->nb_frames > 0) {
    fFacts.FrameCount = stream->nb_frames;
    fFacts.FrameCountExact = true;
  } else {
    if (stream->duration > 0 && timeBase > 0) {
      seconds = static_cast<double>(stream->duration) * timeBase;
    } else if (fFormat->duration > 0) {
      seconds = static_cast<double>(fFormat->duration) / AV_TIME_BASE;
    }
    double frames = std::round(seconds * fps);
    // Lying durations stop at a count that still fits the time rules' doubles.
    fFacts.FrameCount = frames > 0 && frames < static_cast<double>(int64_t{1} << 40)
                            ? static_cast<int64_t>(frames)
                            : 0;
  }
  AVRational aspect = av_guess_sample_aspect_ratio(fFormat, stream, nullptr);
  fFacts.SampleAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 0;
  fFacts.FieldOrder = FieldOrderOf(parameters.field_order);
  AddTagValues(fFormat->metadata, fFacts.TagValues);
  AddTagValues(stream->metadata, fFacts.TagValues);
  fFacts.Codec = CodecOf(parameters);
  std::string_view format = fFormat->iformat ? fFormat->iformat->name : "";
  fCountPictures = format == "mpeg" || format == "mpegts" || format == "mpegvideo";
  if (parameters.format == AV_PIX_FMT_YUV420P) {
    fFacts.Pixels = TVideoPixels::Yuv420;
  } else if (IsRgb32(parameters.format)) {
    fFacts.Pixels = TVideoPixels::Rgb32;
  } else {
    fFacts.Pixels = TVideoPixels::Other;
  }
}

void TMediaVideo::Cleanup() {
  TMediaLibraryLocks lock;
  sws_freeContext(fSws);
  fSws = nullptr;
  av_frame_free(&fScratch);
  av_frame_free(&fFrame);
  av_packet_free(&fPacket);
  avcodec_free_context(&fCodec);
  fFormat = nullptr;
  fContainer.reset();
}

void TMediaVideo::Interrupt() {
  if (fContainer) fContainer->Interrupt();
}

int64_t TMediaVideo::PicturesDecodedInProcess() { return gPicturesDecoded.load(); }

int64_t TMediaVideo::NumberOf(int64_t pts) const {
  double frames = std::round(static_cast<double>(pts - fOriginPts) / fTicksPerFrame);
  if (!(frames > -1e15 && frames < 1e15)) return -1;
  return static_cast<int64_t>(frames);
}

int TMediaVideo::NextPicture(int64_t& number) {
  for (;;) {
    int received = avcodec_receive_frame(fCodec, fScratch);
    // A picture decoded on the graphics card comes back to memory here.
    if (received == 0) received = TakeFromDevice();
    if (received == 0) {
      ++fDecoded;
      gPicturesDecoded.fetch_add(1, std::memory_order_relaxed);
      if (!NumberPicture(number)) {
        av_frame_unref(fScratch);
        if (++fUnplaced > kMaxUnplacedPictures) {
          // Nothing says where these pictures are: count from the start.
          int sought = SeekStart();
          if (sought < 0) return sought;
        }
        continue;
      }
      fLastNumber = number;
      return 0;
    }
    if (received == AVERROR_EOF) return AVERROR_EOF;
    if (received != AVERROR(EAGAIN)) return received;
    if (fInputEnded) return AVERROR_EOF;
    if (fContainer->Stopped()) return AVERROR_EXIT;
    int read = av_read_frame(fFormat, fPacket);
    if (read < 0) {
      if (read == AVERROR_EXIT) return read;
      // The end, or damage past which nothing can be read: drain the decoder.
      fInputEnded = true;
      avcodec_send_packet(fCodec, nullptr);
      continue;
    }
    if (fPacket->stream_index == fStreamIndex) NoteIndexTimes();
    if (fPacket->stream_index == fStreamIndex && TakePacket()) {
      // A damaged packet is skipped; the next key frame decodes again.
      avcodec_send_packet(fCodec, fPacket);
    }
    av_packet_unref(fPacket);
  }
}

bool TMediaVideo::NumberPicture(int64_t& number) {
  if (fCountPictures) {
    if (fLastNumber >= 0) {
      // Among timed pictures, one without any time is what the decoder
      // gives back once more when drained after a seek: no frame of its own.
      if (fScratch->pts == AV_NOPTS_VALUE && fScratch->pkt_dts == AV_NOPTS_VALUE && fSawDecodeTimes)
        return false;
      number = fLastNumber + 1;
    } else if (fSyncPts != AV_NOPTS_VALUE) {
      // The first picture is the key frame decoding began with.
      PlaceByTime(fSyncPts, number);
    } else if (fAtStart) {
      number = 0;
    } else {
      return false;
    }
    if (fScratch->pkt_dts != AV_NOPTS_VALUE) fSawDecodeTimes = true;
  } else {
    int64_t pts = fScratch->best_effort_timestamp;
    if (fLastNumber >= 0 && pts == AV_NOPTS_VALUE) {
      number = fLastNumber + 1;
    } else if (pts != AV_NOPTS_VALUE) {
      PlaceByTime(pts, number);
    } else if (fAtStart) {
      number = 0;
    } else {
      // After a seek, a picture without a time of its own cannot be placed.
      return false;
    }
  }
  fLastNumber = number;
  fUnplaced = 0;
  return true;
}

void TMediaVideo::PlaceByTime(int64_t pts, int64_t& number) {
  if (!fOriginKnown) {
    fOriginPts = pts;
    fOriginKnown = true;
  }
  number = NumberOf(pts);
}

bool TMediaVideo::TakePacket() {
  if (!fCountPictures || fLastNumber >= 0 || fSyncPts != AV_NOPTS_VALUE) return true;
  // MPEG streams time only some pictures, and after a seek the decoder may
  // label its first picture with the time of the next: decoding begins at
  // a timed key frame, whose time places the first picture.
  if (fPacket->pts != AV_NOPTS_VALUE && (fPacket->flags & AV_PKT_FLAG_KEY)) {
    fSyncPts = fPacket->pts;
    return true;
  }
  return fAtStart;
}

int TMediaVideo::SeekStart() {
  // MPEG streams find their start by position (a search by time may land a
  // picture late); the others by time, by position only when that fails.
  int done = -1;
  if (fCountPictures) done = av_seek_frame(fFormat, fStreamIndex, 0, AVSEEK_FLAG_BYTE);
  if (done < 0) {
    done = avformat_seek_file(fFormat, fStreamIndex, INT64_MIN, fOriginKnown ? fOriginPts : 0,
                              fOriginKnown ? fOriginPts : 0, 0);
  }
  if (done < 0) done = av_seek_frame(fFormat, fStreamIndex, 0, AVSEEK_FLAG_BYTE);
  avcodec_flush_buffers(fCodec);
  fInputEnded = false;
  fLastNumber = -1;
  fUnplaced = 0;
  fSyncPts = AV_NOPTS_VALUE;
  fAtStart = true;
  return done;
}

void TMediaVideo::NoteIndexTimes() {
  if (fIndexOffsetKnown || !(fPacket->flags & AV_PKT_FLAG_KEY) || fPacket->pts == AV_NOPTS_VALUE ||
      fPacket->dts == AV_NOPTS_VALUE)
    return;
  fIndexOffsetKnown = true;
  // Containers index their key frames by decoding time (MP4) or by
  // presentation time (Matroska); with B-frames the two differ by the
  // reordering delay. The index entry of this key packet tells which.
  AVStream* stream = fFormat->streams[fStreamIndex];
  const AVIndexEntry* entry =
      avformat_index_get_entry_from_timestamp(stream, fPacket->dts, AVSEEK_FLAG_ANY);
  if (entry && entry->timestamp == fPacket->dts && fPacket->pts != fPacket->dts)
    fIndexOffset = fPacket->pts - fPacket->dts;
}

int64_t TMediaVideo::IndexTime(int64_t n) const {
  // The index's time of the frame shown as n.
  double target = static_cast<double>(fOriginPts) + static_cast<double>(n) * fTicksPerFrame -
                  static_cast<double>(fIndexOffset);
  return target < 9e18 && target > -9e18 ? static_cast<int64_t>(target) : INT64_MIN;
}

int TMediaVideo::SeekBefore(int64_t n) {
  if (!fOriginKnown) return SeekStart();
  // Seeking goes by presentation times, whatever the index holds.
  double target = static_cast<double>(fOriginPts) + static_cast<double>(n) * fTicksPerFrame;
  if (!(target < 9e18)) return SeekStart();
  int done =
      av_seek_frame(fFormat, fStreamIndex, static_cast<int64_t>(target), AVSEEK_FLAG_BACKWARD);
  if (done < 0) return SeekStart();
  avcodec_flush_buffers(fCodec);
  fInputEnded = false;
  fLastNumber = -1;
  fUnplaced = 0;
  fSyncPts = AV_NOPTS_VALUE;
  fAtStart = false;
  return done;
}

int64_t TMediaVideo::KeyFrameBefore(int64_t n) {
  if (!fOriginKnown) return -1;
  AVStream* stream = fFormat->streams[fStreamIndex];
  if (avformat_index_get_entries_count(stream) <= 0) return -1;
  int64_t target = IndexTime(n);
  if (target == INT64_MIN) return -1;
  const AVIndexEntry* entry =
      avformat_index_get_entry_from_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
  if (!entry || !(entry->flags & AVINDEX_KEYFRAME)) return -1;
  return NumberOf(entry->timestamp + fIndexOffset);
}

int TMediaVideo::DecodeFrame(int64_t n) {
  TMediaLibraryLocks lock;
  fContainer->StartCall();
  return DecodeLocked(n);
}

int TMediaVideo::DecodeLocked(int64_t n) {
  if (n < 0) n = 0;
  if (n == fHeld) return 0;
  // Decoding on from the last picture beats seeking unless a key frame lies
  // between them (one that comes next costs no more decoded on).
  bool onward = false;
  if (fLastNumber >= 0 && n > fLastNumber) {
    int64_t key = KeyFrameBefore(n);
    onward = key >= 0 ? key <= fLastNumber + 1 : n - fLastNumber <= kForwardFrames;
  }
  bool sought = !onward;
  if (sought) {
    int done = n == 0 ? SeekStart() : SeekBefore(n);
    if (done < 0) return done;
  }
  // How far before the frame the next seek goes when one lands after it.
  int64_t back = std::max<int64_t>(1, std::llround(fFacts.FramesPerSecond));
  for (;;) {
    int64_t number = -1;
    int got = NextPicture(number);
    if (got == AVERROR_EOF && sought && !fAtStart) {
      // The seek landed after the last key frame: nothing decodes from there.
      int done = n - back <= 0 ? SeekStart() : SeekBefore(n - back);
      if (done < 0) return done;
      back *= 2;
      continue;
    }
    if (got == AVERROR_EOF) {
      // Past the end the last picture stands for every later frame.
      if (fHeld < 0) return got;
      fHeld = n;
      return 0;
    }
    if (got < 0) return got;
    if (sought && number > n && !fAtStart) {
      // The seek landed after the frame: its key frame lies further back.
      av_frame_unref(fScratch);
      int done = n - back <= 0 ? SeekStart() : SeekBefore(n - back);
      if (done < 0) return done;
      back *= 2;
      continue;
    }
    sought = false;
    av_frame_unref(fFrame);
    av_frame_move_ref(fFrame, fScratch);
    fHeld = number;
    // A frame the stream lacks is shown by the next one it has.
    if (number >= n) {
      fHeld = n;
      return 0;
    }
  }
}

int64_t TMediaVideo::LastFrameNumber(int64_t near) {
  TMediaLibraryLocks lock;
  fContainer->StartCall();
  if (DecodeLocked(std::max<int64_t>(near, 0)) < 0) return -1;
  int64_t last = fLastNumber;
  fHeld = -1;
  for (;;) {
    int64_t number = -1;
    if (NextPicture(number) < 0) break;
    last = std::max(last, number);
    av_frame_unref(fScratch);
  }
  SeekStart();
  return last;
}

bool TMediaVideo::ProbeInterlace(int count, bool& topFieldFirst) {
  TMediaLibraryLocks lock;
  fContainer->StartCall();
  if (SeekStart() < 0) return false;
  fHeld = -1;
  bool interlaced = false;
  for (int i = 0; i < count && !interlaced; ++i) {
    int64_t number = -1;
    if (NextPicture(number) < 0) break;
    if (fScratch->interlaced_frame) {
      interlaced = true;
      topFieldFirst = fScratch->top_field_first != 0;
    }
    av_frame_unref(fScratch);
  }
  // Decoding goes on from the start next time.
  SeekStart();
  return interlaced;
}

bool TMediaVideo::Convert(int format, const std::array<uint8_t*, 3>& planes,
                          const std::array<size_t, 3>& pitches) {
  if (fHeld < 0 || fFrame->width <= 0 || fFrame->height <= 0) return false;
  fSws = sws_getCachedContext(
      fSws, fFrame->width, fFrame->height, static_cast<AVPixelFormat>(fFrame->format), fFacts.Width,
      fFacts.Height, static_cast<AVPixelFormat>(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!fSws) return false;
  uint8_t* targets[4] = {planes[0], planes[1], planes[2], nullptr};
  int strides[4] = {static_cast<int>(pitches[0]), static_cast<int>(pitches[1]),
                    static_cast<int>(pitches[2]), 0};
  return sws_scale(fSws, fFrame->data, fFrame->linesize, 0, fFrame->height, targets, strides) > 0;
}

bool TMediaVideo::CopyPlanes(const std::array<uint8_t*, 3>& planes,
                             const std::array<size_t, 3>& pitches) {
  TMediaLibraryLocks lock;
  if (fHeld < 0) return false;
  if (fFrame->format != AV_PIX_FMT_YUV420P || fFrame->width != fFacts.Width ||
      fFrame->height != fFacts.Height)
    return Convert(AV_PIX_FMT_YUV420P, planes, pitches);
  // Planar 4:2:0 goes out as it is.
  for (int p = 0; p < 3; ++p) {
    int width = p == 0 ? fFacts.Width : (fFacts.Width + 1) / 2;
    int height = p == 0 ? fFacts.Height : (fFacts.Height + 1) / 2;
    for (int y = 0; y < height; ++y)
      std::memcpy(planes[p] + pitches[p] * static_cast<size_t>(y),
                  fFrame->data[p] + static_cast<ptrdiff_t>(fFrame->linesize[p]) * y,
                  static_cast<size_t>(width));
  }
  return true;
}

bool TMediaVideo::CopyBgra(uint8_t* rows, size_t pitch) {
  TMediaLibraryLocks lock;
  if (fHeld < 0) return false;
  if (fFrame->format == AV_PIX_FMT_BGRA && fFrame->width == fFacts.Width &&
      fFrame->height == fFacts.Height) {
    for (int y = 0; y < fFacts.Height; ++y)
      std::memcpy(rows + pitch * static_cast<size_t>(y),
                  fFrame->data[0] + static_cast<ptrdiff_t>(fFrame->linesize[0]) * y,
                  static_cast<size_t>(fFacts.Width) * 4);
    return true;
  }
  if (!Convert(AV_PIX_FMT_BGRA, {rows, nullptr, nullptr}, {pitch, 0, 0})) return false;
  // Pictures without alpha are opaque, whatever their padding bytes held.
  const AVPixFmtDescriptor* source =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(fFrame->format));
  if (!source || !(source->flags & AV_PIX_FMT_FLAG_ALPHA)) {
    for (int y = 0; y < fFacts.Height; ++y) {
      uint8_t* row = rows + pitch * static_cast<size_t>(y);
      for (int x = 0; x < fFacts.Width; ++x) row[x * 4 + 3] = kOpaque;
    }
  }
  return true;
}

bool TMediaVideo::CopyBgr(uint8_t* rows, size_t pitch) {
  TMediaLibraryLocks lock;
  return Convert(AV_PIX_FMT_BGR24, {rows, nullptr, nullptr}, {pitch, 0, 0});
}

}  // namespace viv
