/*
 * Works out a TMediaInfo for a sound stream before decoding. RIFF files are parsed chunk by chunk
 * into PCM, float, MS ADPCM or embedded MPEG. Other files are routed by extension: .mp1, .mp2 and
 * .mp3 go to a byte scan for two chained MPEG frame headers, and the rest go to the Ogg or WMA
 * library or to the generic media library. Direct reads use helpers that take the shared stream
 * lock and turn stream errors into a failed result.
 */
#include "audio/decoders/media_info_extractor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/decoders/mpeg_header.h"
#include "audio/decoders/wav_converter.h"
#include "audio/libraries/decoder_library.h"
#include "audio/media/media_library.h"
#include "audio/streams/stream_callbacks.h"
#include "base/byte_reader.h"
#include "base/clamped_numbers.h"
#include "base/stream.h"

namespace viv {
namespace {

constexpr size_t kProbeSize = 8;
constexpr int64_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kPcmFormatSize = 16;
// Tag, channels, rate, byte rate, block align, bits, extra size, then the
// coefficient table of MS ADPCM.
constexpr size_t kAdpcmExtraAt = 18;
constexpr size_t kAdpcmFormatSize = kAdpcmExtraAt + kAdpcmExtraSize;
constexpr size_t kMaxFormatRead = 64;
constexpr uint16_t kMaxAdpcmChannels = 2;
constexpr uint16_t kMaxAdpcmBlockAlign = 32768;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;

constexpr size_t kId3v1Size = 128;
// The largest MPEG audio frame (layer II, 384 kbit/s at 32 kHz, padded) is
// 1729 bytes; a scan window keeps this much beyond each candidate.
constexpr size_t kMaxFrameSize = 2048;
constexpr size_t kScanBlock = 65536;
constexpr int kCbrFramesCompared = 3;
constexpr uint32_t kMpegBits = 16;

// True only when every requested byte arrived, so a short read counts as a failure.
bool ReadAt(TStream& stream, int64_t position, void* buffer, size_t count) {
  std::lock_guard lock(StreamLock());
  try {
    stream.SetPosition(position);
    return stream.Read(buffer, count) == count;
  } catch (const EStreamError&) {
    return false;
  }
}

// Unlike ReadAt, a short read is accepted and its length returned; a stream error gives 0.
size_t ReadUpTo(TStream& stream, int64_t position, void* buffer, size_t count) {
  std::lock_guard lock(StreamLock());
  try {
    stream.SetPosition(position);
    return stream.Read(buffer, count);
  } catch (const EStreamError&) {
    return 0;
  }
}

// -1 on error. ReadMpeg rejects it, and in FindChunk its loop then never runs.
int64_t StreamSize(TStream& stream) {
  std::lock_guard lock(StreamLock());
  try {
    return stream.GetSize();
  } catch (const EStreamError&) {
    return -1;
  }
}

// Fields sit at fixed offsets in the little-endian wave-format layout; ExtraSize is read only when
// at least 18 bytes of the chunk were read.
TWaveFormat FormatFromBytes(const uint8_t* p, bool withExtraSize) {
  TWaveFormat f;
  f.FormatTag = LittleEndian16(p);
  f.Channels = LittleEndian16(p + 2);
  f.SamplesPerSec = LittleEndian32(p + 4);
  f.AvgBytesPerSec = LittleEndian32(p + 8);
  f.BlockAlign = LittleEndian16(p + 12);
  f.BitsPerSample = LittleEndian16(p + 14);
  f.ExtraSize = withExtraSize ? LittleEndian16(p + 16) : 0;
  return f;
}

// Allows only mono or stereo, 4-bit codes, 1000 to 384000 Hz and blocks larger than the
// per-channel headers, so stereo needs a BlockAlign above 14.
bool IsUsableAdpcmFormat(const TWaveFormat& f) {
  // A block starts with a 7-byte header per channel.
  return f.Channels >= 1 && f.Channels <= kMaxAdpcmChannels && f.SamplesPerSec >= kMinRate &&
         f.SamplesPerSec <= kMaxRate && f.BitsPerSample == 4 && f.BlockAlign > 7 * f.Channels &&
         f.BlockAlign <= kMaxAdpcmBlockAlign && f.AvgBytesPerSec > 0;
}

// Rounds to the nearest ms before ClampToInt narrows the value to uint32_t.
uint32_t RoundedMs(double ms) { return ClampToInt<uint32_t>(std::round(ms)); }

// Walks the chunk headers from position to the chunk named id; its data
// position and size, or false at the end of the file.
bool FindChunk(TStream& stream, int64_t fileSize, int64_t& position, const char* id,
               uint32_t& size) {
  uint8_t header[kChunkHeaderSize];
  // position is advanced in place, so on success the caller holds the matching chunk's header
  // position and its size.
  while (position + static_cast<int64_t>(kChunkHeaderSize) <= fileSize) {
    if (!ReadAt(stream, position, header, sizeof header)) return false;
    size = LittleEndian32(header + 4);
    // Ids are compared as four raw bytes, so "fmt " includes its trailing space.
    if (std::memcmp(header, id, 4) == 0) return true;
    // Chunks are padded to an even size.
    position += static_cast<int64_t>(kChunkHeaderSize) + size + (size & 1);
  }
  return false;
}

// A frame header at offset of the scan window whose successor, one frame
// later, is a valid header too.
std::optional<TMpegHeader> ConfirmedHeader(const std::vector<uint8_t>& window, size_t offset) {
  auto first = ParseMpegHeader(window.data() + offset);
  if (!first) return std::nullopt;
  size_t next = offset + first->FrameSize;
  // The successor header must lie wholly inside the window, so a candidate whose next frame falls
  // past the read data is rejected.
  if (next + kMpegHeaderSize > window.size()) return std::nullopt;
  if (!ParseMpegHeader(window.data() + next)) return std::nullopt;
  return first;
}

}  // namespace

// Gives the lower-cased extension with its dot, taken before any '?': "Music/Song.MP3?1" gives
// ".mp3", and a dot before the last slash, as in "dir.v2/file", gives an empty string.
std::string SoundFileExtension(std::string_view name) {
  size_t question = name.rfind('?');
  if (question != std::string_view::npos) name = name.substr(0, question);
  size_t dot = name.rfind('.');
  size_t slash = name.find_last_of("\\/");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Parses the digits after the last '?'. "a.mkv?2" gives 2, while "a.mkv?x", a negative number or
// no '?' gives -1.
int SoundStreamNumber(std::string_view name) {
  size_t question = name.rfind('?');
  if (question == std::string_view::npos) return -1;
  std::string_view digits = name.substr(question + 1);
  int number = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || number < 0) return -1;
  return number;
}

TMediaInfo TMediaInfoExtractor::Extract(TStream& stream, std::string_view name) {
  TMediaInfo info;
  uint8_t probe[kProbeSize];
  // A stream shorter than 8 bytes yields the default info, with Kind Unknown.
  if (!ReadAt(stream, 0, probe, sizeof probe)) return info;
  if (std::memcmp(probe, "RIFF", 4) == 0) {
    // A RIFF file that is not a usable WAVE falls back to the libraries chosen by extension.
    if (!ReadRiff(stream, info)) ReadExternal(stream, name, info);
    return info;
  }
  std::string ext = SoundFileExtension(name);
  if (ext == ".mp3" || ext == ".mp2" || ext == ".mp1") {
    ReadMpeg(stream, 0, info);
  } else {
    ReadExternal(stream, name, info);
  }
  return info;
}

bool TMediaInfoExtractor::ReadRiff(TStream& stream, TMediaInfo& info) {
  int64_t fileSize = StreamSize(stream);
  uint8_t wave[4];
  // Bytes 8 to 11 of a RIFF header name the form, and only WAVE is accepted.
  if (!ReadAt(stream, 8, wave, sizeof wave) || std::memcmp(wave, "WAVE", 4) != 0) return false;
  int64_t position = kRiffHeaderSize;
  uint32_t formatSize = 0;
  if (!FindChunk(stream, fileSize, position, "fmt ", formatSize)) return false;
  if (formatSize < kPcmFormatSize) return false;
  uint8_t fmt[kMaxFormatRead] = {};
  // At most 64 bytes of fmt are read; the buffer is zeroed, so bytes past a shorter chunk read as
  // 0.
  size_t fmtRead = std::min<size_t>(formatSize, kMaxFormatRead);
  if (!ReadAt(stream, position + static_cast<int64_t>(kChunkHeaderSize), fmt, fmtRead)) {
    return false;
  }
  TWaveFormat format = FormatFromBytes(fmt, fmtRead >= kAdpcmExtraAt);
  TMediaInfo out;
  switch (format.FormatTag) {
    case kWaveFormatPcm:
    case kWaveFormatIeeeFloat:
      // The byte rate is recomputed from block align and rate rather than taken from the header,
      // so 4 × 44100 gives 176400.
      format.AvgBytesPerSec = format.BlockAlign * format.SamplesPerSec;
      format.ExtraSize = 0;
      if (!IsUsablePcmFormat(format)) return false;
      out.Kind = format.FormatTag == kWaveFormatPcm ? TMediaKind::PcmWav : TMediaKind::FloatWav;
      break;
    case kWaveFormatAdpcm:
      // MS ADPCM needs all 50 bytes, so that the 32-byte coefficient table after the extra-size
      // field is present.
      if (fmtRead < kAdpcmFormatSize || !IsUsableAdpcmFormat(format)) return false;
      std::memcpy(out.Extra.data(), fmt + kAdpcmExtraAt, kAdpcmExtraSize);
      out.Kind = TMediaKind::AdpcmWav;
      break;
    case kWaveFormatMpegLayer3: {
      // The header's byte rate becomes a bit-rate hint for the length, so 16000 bytes/s gives
      // 128000. 64-bit math keeps the product from wrapping before the clamp.
      uint32_t hint = ClampToInt<uint32_t>(uint64_t{8} * format.AvgBytesPerSec);
      // MPEG inside RIFF skips the data-chunk search, because the frame scan finds where the sound
      // starts.
      if (!ReadMpeg(stream, hint, out)) return false;
      out.InRiff = 1;
      info = out;
      return true;
    }
    default: return false;
  }
  out.PcmFormat = format;
  // The search for data resumes after the fmt chunk and its pad byte.
  position += static_cast<int64_t>(kChunkHeaderSize) + formatSize + (formatSize & 1);
  uint32_t dataSize = 0;
  if (!FindChunk(stream, fileSize, position, "data", dataSize)) return false;
  int64_t dataOffset = position + static_cast<int64_t>(kChunkHeaderSize);
  // DataOffset is 32-bit, so data starting past that range is refused.
  if (dataOffset > UINT32_MAX) return false;
  out.DataOffset = static_cast<uint32_t>(dataOffset);
  // A size claiming more than the file holds describes what is there.
  out.DataSize = static_cast<uint32_t>(std::min<int64_t>(dataSize, fileSize - dataOffset));
  // 1764000 data bytes at 176400 bytes/s give 10000 ms.
  out.Length = RoundedMs(static_cast<double>(out.DataSize) / format.AvgBytesPerSec * 1000.0);
  info = out;
  return true;
}

bool TMediaInfoExtractor::ReadMpeg(TStream& stream, uint32_t bitRateHint, TMediaInfo& info) {
  int64_t fileSize = StreamSize(stream);
  if (fileSize <= 0) return false;
  uint8_t id3[10];
  int64_t start = 0;
  // Scanning starts at the offset Id3v2Size derives from the first 10 bytes, so a leading tag is
  // passed over.
  if (ReadAt(stream, 0, id3, sizeof id3)) start = Id3v2Size(id3, sizeof id3);

  // Scan byte by byte in windows that overlap by the largest frame.
  std::vector<uint8_t> window;
  int64_t found = -1;
  TMpegHeader header{};
  for (int64_t base = start; base < fileSize && found < 0;
       base += static_cast<int64_t>(kScanBlock)) {
    // Each window holds one 64 KiB block of candidates plus room for the largest frame and one
    // header, so a candidate near the block's end can still be confirmed. The second resize trims
    // the window to what was read at the file's end.
    window.resize(kScanBlock + kMaxFrameSize + kMpegHeaderSize);
    window.resize(ReadUpTo(stream, base, window.data(), window.size()));
    if (window.size() < kMpegHeaderSize) break;
    // Candidates are limited to the block, and the next window covers the rest. For a 70000-byte
    // file, the first window tries offsets 0 to 65535 and the second starts at 65536.
    size_t candidates = std::min(window.size() - kMpegHeaderSize + 1, kScanBlock);
    for (size_t i = 0; i < candidates; ++i) {
      // The first sync byte is checked before a full parse.
      if (window[i] != 0xFF) continue;
      if (auto h = ConfirmedHeader(window, i)) {
        found = base + static_cast<int64_t>(i);
        header = *h;
        break;
      }
    }
  }
  // No confirmed frame, or one past 32-bit offsets, means the stream is not read as MPEG.
  if (found < 0 || found > UINT32_MAX) return false;

  TMediaInfo out;
  out.Kind = TMediaKind::Mpeg;
  out.DataOffset = static_cast<uint32_t>(found);
  int64_t dataSize = fileSize - found;
  uint8_t tag[3];
  // A trailing 128-byte ID3v1 tag, marked by "TAG", is left out of the data size.
  if (fileSize - found >= static_cast<int64_t>(kId3v1Size) &&
      ReadAt(stream, fileSize - static_cast<int64_t>(kId3v1Size), tag, sizeof tag) &&
      std::memcmp(tag, "TAG", 3) == 0) {
    dataSize -= static_cast<int64_t>(kId3v1Size);
  }
  out.DataSize = ClampToInt<uint32_t>(dataSize);
  out.FrameDuration = header.FrameDuration();
  out.FrameSize = header.FrameSize;

  std::vector<uint8_t> frame(header.FrameSize);
  // The first frame is read whole so a Xing or Info header inside it can be parsed.
  frame.resize(ReadUpTo(stream, found, frame.data(), frame.size()));
  auto xing = ParseXingHeader(header, frame.data(), frame.size());
  if (xing) {
    out.HasXingHeader = true;
    out.XingFrames = xing->Frames;
    out.HasXingTable = xing->HasTable;
    out.XingTable = xing->Table;
    out.SetVbr(xing->Vbr);
    // Delay and padding are kept only for layer III with a nonzero frame count and a nonnegative
    // delay.
    if (header.Layer == 3 && xing->Frames > 0 && xing->EncoderDelay >= 0) {
      out.HasEncoderDelay = true;
      out.EncoderDelay = static_cast<uint32_t>(xing->EncoderDelay);
      out.EncoderPadding = static_cast<uint32_t>(xing->EncoderPadding);
    }
  }
  if (!out.IsVbr()) {
    // Padding varies from frame to frame; the chunk size needs the largest.
    int64_t at = found;
    // Walks up to three frames from the first and stops at an unreadable or invalid header.
    for (int i = 0; i < kCbrFramesCompared; ++i) {
      uint8_t bytes[kMpegHeaderSize];
      if (!ReadAt(stream, at, bytes, sizeof bytes)) break;
      auto h = ParseMpegHeader(bytes);
      if (!h) break;
      out.FrameSize = std::max(out.FrameSize, h->FrameSize);
      at += h->FrameSize;
    }
  }

  // A RIFF hint in bits per second is turned into bits per ms; otherwise header.BitRate is taken
  // directly as bits per ms.
  double bitsPerMs = bitRateHint > 0 ? bitRateHint / 1000.0 : header.BitRate;
  if (out.XingFrames > 0) {
    // A frame count makes the length exact: 1152 samples × 1000 frames at 44100 Hz is 26122 ms.
    out.Length = RoundedMs(static_cast<double>(header.SamplesPerFrame) * out.XingFrames /
                           header.SampleRate * 1000.0);
  } else {
    // Without a frame count, the length is estimated from the data size: 4000000 bytes at 128 bits
    // per ms give 250000 ms.
    out.Length = RoundedMs(static_cast<double>(out.DataSize) * 8.0 / bitsPerMs);
  }
  // EstimatedLength uses the whole file size, tags included.
  out.EstimatedLength = RoundedMs(static_cast<double>(fileSize) * 8.0 / bitsPerMs);
  // Decoded MPEG is recorded as 16-bit PCM with one or two channels.
  out.PcmFormat = MakePcmFormat(header.Mono ? 1 : 2, header.SampleRate, kMpegBits);
  info = out;
  return true;
}

bool TMediaInfoExtractor::ReadExternal(TStream& stream, std::string_view name, TMediaInfo& info) {
  std::string ext = SoundFileExtension(name);
  const TDecoderLibrary* library = nullptr;
  TMediaKind kind = TMediaKind::Unknown;
  // Only .ogg and .wma go to their decoder libraries; every other extension goes to the media
  // library.
  if (ext == ".ogg") {
    library = &OggLibrary();
    kind = TMediaKind::Ogg;
  } else if (ext == ".wma") {
    library = &WmaLibrary();
    kind = TMediaKind::Wma;
  }
  TMediaInfo out;
  if (library) {
    uint32_t length = 0, offset = 0;
    TWaveFormat format;
    if (!library->GetMediaInfo(&stream, &PlayerStreamCallbacks(), &length, &offset, &format)) {
      return false;
    }
    out.Kind = kind;
    out.Length = length;
    out.DataOffset = offset;
    // The library's format supplies only channels and rate; the output is recorded as 16-bit PCM.
    out.PcmFormat = MakePcmFormat(format.Channels, format.SamplesPerSec, kMpegBits);
    if (!IsUsablePcmFormat(out.PcmFormat)) return false;
  } else {
    TRef<TMediaFile> file =
        TMediaFile::Open(&stream, PlayerStreamCallbacks(), ext, SoundStreamNumber(name));
    if (!file) return false;
    out.Kind = TMediaKind::MediaLibrary;
    out.Length = RoundedMs(file->Duration());
    // Media-library output is converted to the mixing format, so that is the decoded format
    // recorded.
    out.PcmFormat = MixingFormat();
    out.Extension = ext;
    out.StreamNumber = SoundStreamNumber(name);
  }
  int64_t size = StreamSize(stream);
  // DataSize here is the whole stream size, or 0 when the size is unknown.
  out.DataSize = size > 0 ? ClampToInt<uint32_t>(size) : 0;
  info = out;
  return true;
}

}  // namespace viv
