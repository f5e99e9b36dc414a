/*
 * Adapts libvorbisfile to the decoder library table. The player's stream callbacks are wrapped as
 * vorbisfile's read, seek and tell procedures. GetMediaInfo opens the stream briefly to report
 * channels, rate and length as 16-bit PCM. CreateDecoder keeps an open file, and each Decode call
 * hands at most one piece of signed 16-bit little-endian PCM to the write function, reordering
 * six-channel sound into WAV order first. Every open rewinds the stream, so the info and decoder
 * opens can follow each other on one stream.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>

#include "audio/libraries/decoder_library.h"

namespace viv {
namespace {

// One ov_read fills at most this many bytes, and the reordered copy is the same size.
constexpr size_t kPiece = 8192;
// These three ov_read arguments give the signed 16-bit little-endian samples that GetMediaInfo
// reports as the format.
constexpr int kLittleEndian = 0;
constexpr int kSixteenBit = 2;
constexpr int kSigned = 1;
constexpr int kSixChannels = 6;
// Vorbis orders six channels FL, FC, FR, RL, RR, LFE; the mixer expects the
// WAV order FL, FR, FC, LFE, RL, RR.
constexpr std::array<int, kSixChannels> kWavOrderSource = {0, 2, 1, 5, 3, 4};

// This is the datasource pointer handed to vorbisfile, which passes it back to each callback as
// its void*.
struct TSource {
  void* Stream;
  const TStreamCallbacks* Callbacks;
};

// libvorbisfile is C: nothing may be thrown through it.
size_t ReadProc(void* buffer, size_t size, size_t count, void* source) {
  auto* s = static_cast<TSource*>(source);
  try {
    // Bytes are converted to elements and back. For example, size 1 and count 4096 with 4096 bytes
    // read returns 4096. A single request is capped at kMaxCallbackRead.
    uint64_t want = static_cast<uint64_t>(size) * count;
    int64_t got =
        s->Callbacks->Read64(s->Stream, buffer, std::min<uint64_t>(want, kMaxCallbackRead));
    // A negative result or a zero element size is reported as 0 elements.
    return got <= 0 || size == 0 ? 0 : static_cast<size_t>(got) / size;
  } catch (const std::exception&) {
    return 0;
  }
}

int SeekProc(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<TSource*>(source);
  // Any whence other than SEEK_SET or SEEK_CUR is taken as the end.
  int origin = whence == SEEK_SET   ? kCallbackSeekBegin
               : whence == SEEK_CUR ? kCallbackSeekCurrent
                                    : kCallbackSeekEnd;
  try {
    // vorbisfile wants 0 or -1 here, not the new position.
    return s->Callbacks->Seek64(s->Stream, offset, origin) < 0 ? -1 : 0;
  } catch (const std::exception&) {
    return -1;
  }
}

long TellProc(void* source) {
  auto* s = static_cast<TSource*>(source);
  try {
    return static_cast<long>(s->Callbacks->Position64(s->Stream));
  } catch (const std::exception&) {
    return -1;
  }
}

// The close slot is null, so ov_clear never closes the caller's stream.
constexpr ov_callbacks kCallbacks = {&ReadProc, &SeekProc, nullptr, &TellProc};

// Channels and Rate come from the opening bitstream; Decode drops any section that differs from
// them.
struct TOggDecoder {
  TSource Source;
  OggVorbis_File File;
  TDecoderWriteProc Write;
  void* User;
  int Channels;
  long Rate;
  std::array<char, kPiece> Pcm;
  std::array<char, kPiece> Ordered;
};

bool OpenFile(TSource* source, OggVorbis_File* file) {
  // Rewinding lets the open read from the start wherever an earlier user left the stream; the
  // seek's result is not checked.
  source->Callbacks->Seek64(source->Stream, 0, kCallbackSeekBegin);
  return ov_open_callbacks(source, file, nullptr, 0, kCallbacks) == 0;
}

bool GetMediaInfo(void* stream, const TStreamCallbacks* callbacks, uint32_t* lengthMs,
                  uint32_t* dataOffset, TWaveFormat* format) {
  TSource source{stream, callbacks};
  OggVorbis_File file;
  if (!OpenFile(&source, &file)) return false;
  vorbis_info* info = ov_info(&file, -1);
  // These bounds keep the casts into a 16-bit channel count and a 32-bit rate from wrapping.
  bool ok = info && info->channels > 0 && info->rate > 0 && info->channels <= UINT16_MAX &&
            info->rate <= INT32_MAX;
  if (ok) {
    // A negative error result from ov_time_total falls to 0. 183.5 s becomes 183500 ms, and the
    // cap of 4.0e9 stays below UINT32_MAX.
    double seconds = ov_time_total(&file, -1);
    *lengthMs = seconds > 0 ? static_cast<uint32_t>(std::min(seconds * 1000.0, 4.0e9)) : 0;
    *dataOffset = 0;
    *format =
        MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
  }
  // The file is cleared whether or not the info was usable; info is not used after this.
  ov_clear(&file);
  return ok;
}

void* CreateDecoder(void* stream, const TStreamCallbacks* callbacks, TDecoderWriteProc write,
                    void* user, int) {
  auto decoder = std::make_unique<TOggDecoder>();
  decoder->Source = {stream, callbacks};
  if (!OpenFile(&decoder->Source, &decoder->File)) return nullptr;
  vorbis_info* info = ov_info(&decoder->File, -1);
  if (!info || info->channels <= 0) {
    ov_clear(&decoder->File);
    return nullptr;
  }
  decoder->Channels = info->channels;
  decoder->Rate = info->rate;
  decoder->Write = write;
  decoder->User = user;
  // Ownership passes to the caller, who frees the handle with DestroyDecoder.
  return decoder.release();
}

void DestroyDecoder(void* handle) {
  auto* decoder = static_cast<TOggDecoder*>(handle);
  if (!decoder) return;
  ov_clear(&decoder->File);
  delete decoder;
}

void Decode(void* handle) {
  auto* d = static_cast<TOggDecoder*>(handle);
  for (;;) {
    int section = 0;
    long got = ov_read(&d->File, d->Pcm.data(), static_cast<int>(d->Pcm.size()), kLittleEndian,
                       kSixteenBit, kSigned, &section);
    // Zero or any other negative result ends this call without writing anything.
    if (got == OV_HOLE) continue;  // a gap in the data; go on after it
    if (got <= 0) return;
    // A chained file may change its layout; the rest would not fit the format.
    vorbis_info* info = ov_info(&d->File, section);
    // Each piece from such a section is dropped, so output stops there.
    if (!info || info->channels != d->Channels || info->rate != d->Rate) return;
    const char* out = d->Pcm.data();
    if (d->Channels == kSixChannels) {
      size_t frame = kSixChannels * 2;
      // Frames are 12 bytes. WAV slot c takes Vorbis channel kWavOrderSource[c]; for example, slot
      // 1 (FR) copies bytes 4 and 5 of the Vorbis frame.
      for (size_t f = 0; f + frame <= static_cast<size_t>(got); f += frame) {
        for (int c = 0; c < kSixChannels; ++c) {
          std::memcpy(&d->Ordered[f + c * 2], &d->Pcm[f + kWavOrderSource[c] * 2], 2);
        }
      }
      out = d->Ordered.data();
    }
    // got is at most kPiece, so the cast loses nothing.
    d->Write(d->User, out, static_cast<uint32_t>(got));
    return;
  }
}

void SetPosition(void* handle, uint32_t* ms) {
  auto* d = static_cast<TOggDecoder*>(handle);
  // A failed seek rewinds to the start, so the position reported below is still a real one.
  if (ov_time_seek(&d->File, *ms / 1000.0) != 0) {
    ov_time_seek(&d->File, 0);
  }
  double reached = ov_time_tell(&d->File);
  *ms = reached > 0 ? static_cast<uint32_t>(reached * 1000.0 + 0.5) : 0;
}

constexpr TDecoderLibrary kLibrary = {&GetMediaInfo, &CreateDecoder, &DestroyDecoder, &Decode,
                                      &SetPosition};

}  // namespace

const TDecoderLibrary& OggLibrary() { return kLibrary; }

}  // namespace viv
