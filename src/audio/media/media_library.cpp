/*
 * Decodes audio with libavcodec from a TMediaContainer and converts it to interleaved 16-bit PCM
 * through libswresample. Mono, stereo and six-channel layouts are kept, and any other count
 * becomes stereo. Opening picks an audio stream, sets up the decoder and conversion, decodes once
 * to learn the first sample's time, then seeks to 0. Positions count in samples from that first
 * sample. A seek asks the demuxer for a key point at or before the target; Convert trims frames
 * before the target, and when the first frame lands after it, DecodeLocked seeks further back with
 * doubling distances. TAdpcmBlockDecoder separately decodes MS ADPCM blocks.
 */
#include "audio/media/media_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "audio/media/media_container.h"
#include "audio/streams/stream_callbacks.h"
#include "base/clamped_numbers.h"
#include "base/stream.h"

namespace viv {
namespace {

constexpr int kSixChannels = 6;
constexpr uint16_t kBits = 16;
// ADPCM decoding accepts mono and stereo only.
constexpr uint16_t kMaxAdpcmChannels = 2;
// A seek that lands after its target tries again this far before it, then
// twice as far each time, down to the stream's start.
constexpr double kFirstSeekBackSeconds = 1.0;

}  // namespace

TMediaFile::TMediaFile() = default;
TMediaFile::~TMediaFile() = default;

TRef<TMediaFile> TMediaFile::Open(TRef<TStream> stream, std::string_view extension,
                                  int streamNumber) {
  if (!stream) return nullptr;
  auto file = MakeRef<TMediaFile>();
  // fOwnedStream keeps the stream alive; fStream is the raw pointer the callbacks receive.
  file->fOwnedStream = stream;
  file->fStream = stream.Get();
  file->fCallbacks = &PlayerStreamCallbacks();
  if (!file->OpenContainer(extension, streamNumber)) return nullptr;
  return file;
}

TRef<TMediaFile> TMediaFile::Open(void* stream, const TStreamCallbacks& callbacks,
                                  std::string_view extension, int streamNumber) {
  // This overload holds no reference, so the caller must keep stream valid while the file lives.
  auto file = MakeRef<TMediaFile>();
  file->fStream = stream;
  file->fCallbacks = &callbacks;
  if (!file->OpenContainer(extension, streamNumber)) return nullptr;
  return file;
}

bool TMediaFile::OpenContainer(std::string_view extension, int streamNumber) {
  // MediaLibraryLock is a plain mutex, so everything below calls the Locked variants; DecodeNext
  // or Seek would lock it again.
  TMediaLibraryLocks lock;
  // The open's budget covers finding the first sound below as well.
  fContainer = TMediaContainer::Open(fStream, *fCallbacks, extension);
  if (!fContainer) return false;
  fFormatContext = fContainer->Context();

  const AVCodec* decoder = nullptr;
  if (streamNumber < 0) {
    // -1 for both stream numbers picks the best audio stream and also fills decoder.
    fStreamIndex = av_find_best_stream(fFormatContext, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (fStreamIndex < 0) return false;
  } else {
    // A stream number given explicitly is range-checked here and type-checked below.
    if (streamNumber >= static_cast<int>(fFormatContext->nb_streams)) return false;
    fStreamIndex = streamNumber;
  }
  AVStream* stream = fFormatContext->streams[fStreamIndex];
  if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) return false;
  if (!decoder) decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) return false;
  fCodec = avcodec_alloc_context3(decoder);
  if (!fCodec || avcodec_parameters_to_context(fCodec, stream->codecpar) < 0 ||
      avcodec_open2(fCodec, decoder, nullptr) < 0) {
    return false;
  }
  int channels = fCodec->ch_layout.nb_channels;
  uint32_t rate = static_cast<uint32_t>(std::max(fCodec->sample_rate, 0));
  if (channels <= 0 || rate == 0) return false;
  // 1, 2 and 6 channels stay as they are; 4 or 8, for example, become 2.
  uint16_t outChannels = (channels == 1 || channels == 2 || channels == kSixChannels)
                             ? static_cast<uint16_t>(channels)
                             : 2;
  fFormat = MakePcmFormat(outChannels, rate, kBits);

  if (!SetUpConversion(fCodec->ch_layout, fCodec->sample_fmt)) return false;

  fPacket = av_packet_alloc();
  fFrame = av_frame_alloc();
  if (!fPacket || !fFrame) return false;

  // The format's duration is in microseconds, so 183500000 gives 183500 ms; the stream's duration
  // is in its own time base.
  if (fFormatContext->duration > 0) {
    fDurationMs = static_cast<double>(fFormatContext->duration) / 1000.0;
  } else if (stream->duration > 0) {
    fDurationMs = static_cast<double>(stream->duration) * av_q2d(stream->time_base) * 1000.0;
  }
  // Learn where the first decoded sound lies, then start again.
  std::vector<uint8_t> first;
  // With fFindFirst set, Convert records the first frame's start in fFirstSample; the decoded
  // bytes in first are thrown away.
  fFindFirst = true;
  DecodeLocked(first);
  fFindFirst = false;
  // The seek targets fFirstSample and restarts decoding from there.
  return SeekLocked(0);
}

void TMediaFile::Cleanup() {
  TMediaLibraryLocks lock;
  av_frame_free(&fFrame);
  av_packet_free(&fPacket);
  swr_free(&fSwr);
  avcodec_free_context(&fCodec);
  fFormatContext = nullptr;
  fContainer.reset();
}

void TMediaFile::Interrupt() {
  if (fContainer) fContainer->Interrupt();
}

bool TMediaFile::SetUpConversion(const AVChannelLayout& layout, int sampleFormat) {
  // This is rebuilt whenever a frame's channels or sample format change.
  swr_free(&fSwr);
  // av_channel_layout_copy releases what its target held first: both start empty.
  AVChannelLayout outLayout{};
  av_channel_layout_default(&outLayout, fFormat.Channels);
  AVChannelLayout inLayout{};
  // An unspecified order gets the default layout for its channel count.
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&inLayout, layout.nb_channels);
  } else if (av_channel_layout_copy(&inLayout, &layout) < 0) {
    return false;
  }
  // The rate is the same on both sides, so swr changes only the layout and sample format.
  int made = swr_alloc_set_opts2(&fSwr, &outLayout, AV_SAMPLE_FMT_S16, fCodec->sample_rate,
                                 &inLayout, static_cast<AVSampleFormat>(sampleFormat),
                                 fCodec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (made < 0 || swr_init(fSwr) < 0) return false;
  // These are remembered so that Convert rebuilds only on a change.
  fInChannels = layout.nb_channels;
  fInSampleFormat = sampleFormat;
  return true;
}

bool TMediaFile::Convert(std::vector<uint8_t>& out) {
  int frames = fFrame->nb_samples;
  // An empty frame adds nothing but is not an error.
  if (frames <= 0) return true;
  // Damaged streams change their layout on the way; the rate must stay.
  if (fFrame->sample_rate != fCodec->sample_rate || fFrame->ch_layout.nb_channels <= 0) {
    return false;
  }
  if (fFrame->ch_layout.nb_channels != fInChannels || fFrame->format != fInSampleFormat) {
    if (!SetUpConversion(fFrame->ch_layout, fFrame->format)) return false;
  }
  int64_t skip = 0;
  int64_t pts = fFrame->best_effort_timestamp;
  if (fFindFirst) {
    fFindFirst = false;
    // If this first frame has no timestamp, fFirstSample keeps its earlier value.
    if (pts != AV_NOPTS_VALUE) fFirstSample = FrameStart(pts, frames);
  }
  // A target of 0 or more means a seek has not yet reached its sample.
  if (fSeekTarget >= 0) {
    if (pts != AV_NOPTS_VALUE) {
      int64_t start = FrameStart(pts, frames);
      // fSeekBack is -1 once the start has been reached; frames are then accepted even when late.
      if (start > fSeekTarget && fSeekBack >= 0) {
        // The key point found lies after the target: the sound before it is missing.
        fLandedLate = true;
        return true;
      }
      // With a target of 44100, a start of 43008 and 1152 frames, the skip is 1092, 60 frames are
      // kept and the target is cleared. A frame starting at 41856 is dropped whole, and the target
      // stays.
      skip = std::clamp<int64_t>(fSeekTarget - start, 0, frames);
      if (skip < frames) fSeekTarget = -1;
    } else {
      // Without a timestamp the frame cannot be placed, so decoding accepts it from here on.
      fSeekTarget = -1;
    }
  }
  size_t align = fFormat.BlockAlign;
  size_t at = out.size();
  // Room is made for every input frame, then the buffer is cut back to what swr_convert produced.
  out.resize(at + static_cast<size_t>(frames) * align);
  uint8_t* target = out.data() + at;
  int made = swr_convert(fSwr, &target, frames, const_cast<const uint8_t**>(fFrame->extended_data),
                         frames);
  if (made < 0) {
    out.resize(at);
    return false;
  }
  out.resize(at + static_cast<size_t>(made) * align);
  if (skip > 0) {
    // The min covers swr_convert producing fewer frames than the skip.
    size_t bytes = std::min(out.size() - at, static_cast<size_t>(skip) * align);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
              out.begin() + static_cast<std::ptrdiff_t>(at + bytes));
  }
  return true;
}

bool TMediaFile::DecodeNext(std::vector<uint8_t>& out) {
  TMediaLibraryLocks lock;
  // Each call gets a fresh budget.
  fContainer->StartCall();
  return DecodeLocked(out);
}

bool TMediaFile::DecodeLocked(std::vector<uint8_t>& out) {
  // Only bytes added after before count, so true means new sound was appended.
  size_t before = out.size();
  for (;;) {
    int received = avcodec_receive_frame(fCodec, fFrame);
    if (received == 0) {
      bool ok = Convert(out);
      av_frame_unref(fFrame);
      if (!ok) return false;
      if (fLandedLate) {
        fLandedLate = false;
        // The late frame is discarded and decoding goes on. If going back fails, fSeekBack of -1
        // makes the next frames acceptable.
        if (!SeekFurtherBack()) fSeekBack = -1;
        continue;
      }
      // A frame trimmed away entirely adds nothing, so decoding continues.
      if (out.size() > before) return true;
      continue;
    }
    if (received == AVERROR_EOF) return out.size() > before;
    if (received != AVERROR(EAGAIN)) return false;
    // Once draining has begun, EAGAIN means nothing more will come.
    if (fInputEnded) return out.size() > before;
    // Packets may come from what is already buffered, without a read to refuse.
    if (fContainer->Stopped()) return false;
    int read = av_read_frame(fFormatContext, fPacket);
    if (read < 0) {
      // Drain what the decoder still holds.
      fInputEnded = true;
      avcodec_send_packet(fCodec, nullptr);
      continue;
    }
    // Packets of other streams are dropped.
    if (fPacket->stream_index == fStreamIndex) {
      int sent = avcodec_send_packet(fCodec, fPacket);
      // A damaged packet is skipped; the next one may decode.
      (void)sent;
    }
    av_packet_unref(fPacket);
  }
}

bool TMediaFile::Seek(double ms) {
  TMediaLibraryLocks lock;
  fContainer->StartCall();
  return SeekLocked(ms);
}

bool TMediaFile::SeekLocked(double ms) {
  // When stopped, the seek is refused and the decoding state is left untouched.
  if (fContainer->Stopped()) return false;
  ms = std::max(ms, 0.0);
  AVStream* stream = fFormatContext->streams[fStreamIndex];
  AVRational sampleBase{1, fCodec->sample_rate};
  // Time 0 is the first sound decoding from the start gives, which may lie
  // after the stream's first timestamp by the decoder's delay.
  int64_t target = fFirstSample + ClampToInt64(std::round(ms * fCodec->sample_rate / 1000.0));
  int64_t ts = av_rescale_q(target, sampleBase, stream->time_base);
  // BACKWARD lands on a key point at or before ts.
  int done = av_seek_frame(fFormatContext, fStreamIndex, ts, AVSEEK_FLAG_BACKWARD);
  if (done < 0) {
    // Without an index: from the start, decoding forward.
    done = avformat_seek_file(fFormatContext, fStreamIndex, INT64_MIN, 0, 0, 0);
  }
  // Flushing drops frames from the old position. Clearing fInputEnded lets packets be read again
  // after a drain.
  avcodec_flush_buffers(fCodec);
  fInputEnded = false;
  fSeekTarget = target;
  // 0 means the first late landing goes back kFirstSeekBackSeconds.
  fSeekBack = 0;
  // This is true as well when only the fallback to the start succeeded.
  return done >= 0;
}

int64_t TMediaFile::FrameStart(int64_t pts, int frames) const {
  AVStream* stream = fFormatContext->streams[fStreamIndex];
  int rate = fCodec->sample_rate;
  int64_t start = av_rescale_q(pts, stream->time_base, AVRational{1, rate});
  // A container that keeps coarser times than samples (ASF keeps ms) gives a
  // frame's start to within a tick only. Frames of one size lie on a grid of
  // that size from the stream's start, which puts the start back on its sample.
  double tick = av_q2d(stream->time_base) * rate;
  // A tick of 1 or less, or NaN, means the timestamps are at least as fine as samples.
  if (!(tick > 1) || frames <= 0) return start;
  int64_t grid = static_cast<int64_t>(std::llround(static_cast<double>(start) / frames)) * frames;
  return static_cast<double>(std::abs(grid - start)) <= tick ? grid : start;
}

bool TMediaFile::SeekFurtherBack() {
  if (fContainer->Stopped()) return false;
  int rate = fCodec->sample_rate;
  // At 48000 Hz the distances run 48000, 96000, 192000 samples, and so on.
  fSeekBack = fSeekBack == 0 ? static_cast<int64_t>(kFirstSeekBackSeconds * rate) : fSeekBack * 2;
  int64_t from = fSeekTarget - fSeekBack;
  AVStream* stream = fFormatContext->streams[fStreamIndex];
  int done;
  if (from <= fFirstSample) {
    // From the start, decoding forward; nothing lies further back.
    done = avformat_seek_file(fFormatContext, fStreamIndex, INT64_MIN, 0, 0, 0);
    // -1 makes Convert accept whatever lands, since nothing lies earlier.
    fSeekBack = -1;
  } else {
    int64_t ts = av_rescale_q(from, AVRational{1, rate}, stream->time_base);
    done = av_seek_frame(fFormatContext, fStreamIndex, ts, AVSEEK_FLAG_BACKWARD);
  }
  avcodec_flush_buffers(fCodec);
  fInputEnded = false;
  return done >= 0;
}

TRef<TAdpcmBlockDecoder> TAdpcmBlockDecoder::Create(const TWaveFormat& format) {
  // Zero block align or rate is refused, as are more than two channels.
  if (format.Channels < 1 || format.Channels > kMaxAdpcmChannels || format.BlockAlign == 0 ||
      format.SamplesPerSec == 0) {
    return nullptr;
  }
  TMediaLibraryLocks lock;
  auto decoder = MakeRef<TAdpcmBlockDecoder>();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
  if (!codec) return nullptr;
  decoder->fCodec = avcodec_alloc_context3(codec);
  if (!decoder->fCodec) return nullptr;
  av_channel_layout_default(&decoder->fCodec->ch_layout, format.Channels);
  decoder->fCodec->sample_rate = static_cast<int>(format.SamplesPerSec);
  decoder->fCodec->block_align = format.BlockAlign;
  // MS ADPCM codes 4 bits per sample.
  decoder->fCodec->bits_per_coded_sample = 4;
  if (avcodec_open2(decoder->fCodec, codec, nullptr) < 0) return nullptr;
  decoder->fPacket = av_packet_alloc();
  decoder->fFrame = av_frame_alloc();
  if (!decoder->fPacket || !decoder->fFrame) return nullptr;
  return decoder;
}

void TAdpcmBlockDecoder::Cleanup() {
  TMediaLibraryLocks lock;
  av_frame_free(&fFrame);
  av_packet_free(&fPacket);
  avcodec_free_context(&fCodec);
}

bool TAdpcmBlockDecoder::Decode(const uint8_t* data, size_t blockBytes, std::vector<uint8_t>& out) {
  TMediaLibraryLocks lock;
  size_t align = static_cast<size_t>(fCodec->block_align);
  int channels = fCodec->ch_layout.nb_channels;
  // Only whole blocks are decoded: 2100 bytes at an alignment of 1024 give two blocks, and the
  // last 52 bytes are ignored.
  for (size_t at = 0; at + align <= blockBytes; at += align) {
    // The packet owns a padded copy, as libavcodec wants.
    if (av_new_packet(fPacket, static_cast<int>(align)) < 0) return false;
    std::memcpy(fPacket->data, data + at, align);
    int sent = avcodec_send_packet(fCodec, fPacket);
    av_packet_unref(fPacket);
    if (sent < 0) return false;
    // Every frame produced by one packet is taken before the next packet is sent.
    while (avcodec_receive_frame(fCodec, fFrame) == 0) {
      int frames = fFrame->nb_samples;
      size_t base = out.size();
      // Each frame needs 2 bytes for each channel.
      out.resize(base + static_cast<size_t>(frames) * channels * 2);
      auto* target = reinterpret_cast<int16_t*>(out.data() + base);
      // Planar samples are interleaved by hand, and packed samples are copied as they are.
      if (fFrame->format == AV_SAMPLE_FMT_S16P) {
        for (int c = 0; c < channels; ++c) {
          const auto* plane = reinterpret_cast<const int16_t*>(fFrame->extended_data[c]);
          for (int i = 0; i < frames; ++i) target[i * channels + c] = plane[i];
        }
      } else if (fFrame->format == AV_SAMPLE_FMT_S16) {
        std::memcpy(target, fFrame->extended_data[0], static_cast<size_t>(frames) * channels * 2);
      } else {
        av_frame_unref(fFrame);
        return false;
      }
      av_frame_unref(fFrame);
    }
  }
  return true;
}

}  // namespace viv
