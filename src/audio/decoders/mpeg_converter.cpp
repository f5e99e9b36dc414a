#include "audio/decoders/mpeg_converter.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/streams/stream_callbacks.h"
#include "base/clamped_numbers.h"

namespace viv {
namespace {

constexpr double kPrimeMs = 100;
constexpr int kChunkFrames = 6;
constexpr size_t kPcmPiece = 16384;
constexpr size_t kIndexBlock = 65536;
constexpr size_t kXingPercent = 100;
// A layer III frame may keep its data up to 511 bytes back, in the frames
// before it; each frame spends at most 38 bytes on its header, check word and
// side information.
constexpr int64_t kMaxReservoir = 511;
constexpr int64_t kFrameOverhead = 38;
constexpr size_t kMaxPrimeFrames = 64;

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

void TMpegConverter::Cleanup() {
  if (fDecoder) {
    mpg123_delete(fDecoder);
    fDecoder = nullptr;
  }
  TWavConverter::Cleanup();
}

bool TMpegConverter::ResetDecoder() {
  // A fresh handle: reopening a feed keeps data fed before.
  if (fDecoder) {
    mpg123_delete(fDecoder);
    fDecoder = nullptr;
  }
  {
    InitLibrary();
    int error = 0;
    fDecoder = mpg123_new(nullptr, &error);
    if (!fDecoder) return false;
    mpg123_param(fDecoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Times are counted in whole frames; no encoder delay is cut.
    mpg123_param(fDecoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(fDecoder, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  }
  const TWaveFormat& f = DecodedFormat();
  mpg123_format_none(fDecoder);
  if (mpg123_format(fDecoder, f.SamplesPerSec, f.Channels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK) {
    return false;
  }
  return mpg123_open_feed(fDecoder) == MPG123_OK;
}

bool TMpegConverter::Open(const TMediaInfo& info) {
  Info() = info;
  TWaveFormat decoded = info.PcmFormat;
  if (decoded.BitsPerSample != 16 || (decoded.Channels != 1 && decoded.Channels != 2)) {
    return false;
  }
  uint8_t bytes[kMpegHeaderSize];
  {
    std::lock_guard lock(StreamLock());
    Stream()->SetPosition(info.DataOffset);
    if (Stream()->Read(bytes, sizeof bytes) != sizeof bytes) return false;
  }
  auto first = ParseMpegHeader(bytes);
  if (!first) return false;
  fFirst = *first;
  fSkipFrames = info.HasXingHeader ? 1 : 0;
  fLeadSamples = 0;
  fTotalSamples = -1;
  if (info.HasEncoderDelay && first->Layer == 3) {
    fLeadSamples = int64_t(info.EncoderDelay) + kLayer3DecoderDelay;
    int64_t total = int64_t(info.XingFrames) * first->SamplesPerFrame - info.EncoderDelay -
                    info.EncoderPadding;
    if (total > 0) fTotalSamples = total;
  }
  size_t chunk = kChunkSize;
  if (!info.IsVbr() && info.FrameSize > 0) {
    chunk = std::min<size_t>(kChunkFrames * static_cast<size_t>(info.FrameSize), kChunkSize);
  }
  fFrames.assign(1, 0);
  fIndexComplete = false;
  if (!OpenBuffers(decoded, chunk)) return false;
  if (!ResetDecoder()) return false;
  ConverterSeek(0);
  return true;
}

int64_t TMpegConverter::FrameOffset(size_t n) {
  auto sameStream = [this](const uint8_t* p) {
    auto h = ParseMpegHeader(p);
    return h && h->SampleRate == fFirst.SampleRate && h->Layer == fFirst.Layer;
  };
  std::vector<uint8_t> block;
  while (fFrames.size() <= n && !fIndexComplete) {
    // Read from the last frame known; its successor follows one frame later,
    // or after junk that is skipped byte by byte.
    int64_t base = fFrames.back();
    int64_t left = static_cast<int64_t>(MediaInfo().DataSize) - base;
    block.resize(static_cast<size_t>(std::clamp<int64_t>(left, 0, kIndexBlock)));
    {
      std::lock_guard lock(StreamLock());
      Stream()->SetPosition(MediaInfo().DataOffset + base);
      block.resize(Stream()->Read(block.data(), block.size()));
    }
    bool atEnd = block.size() < kIndexBlock;
    bool progressed = false;
    size_t position = 0;
    while (fFrames.size() <= n) {
      if (position + kMpegHeaderSize > block.size()) break;
      auto h = ParseMpegHeader(block.data() + position);
      if (!h) break;
      size_t next = position + h->FrameSize;
      while (next + kMpegHeaderSize <= block.size() && !sameStream(block.data() + next)) ++next;
      if (next + kMpegHeaderSize > block.size()) break;
      fFrames.push_back(static_cast<uint32_t>(base + static_cast<int64_t>(next)));
      progressed = true;
      position = next;
    }
    if (fFrames.size() <= n && (atEnd || !progressed)) fIndexComplete = true;
  }
  return n < fFrames.size() ? static_cast<int64_t>(fFrames[n]) : -1;
}

int64_t TMpegConverter::XingOffset(double ms) const {
  const TMediaInfo& info = MediaInfo();
  if (!info.HasXingTable || info.Length == 0) return -1;
  double percent = std::clamp(ms / info.Length * kXingPercent, 0.0, kXingPercent - 1.0);
  size_t index = static_cast<size_t>(percent);
  double a = info.XingTable[index];
  double b = index + 1 < kXingPercent ? info.XingTable[index + 1] : 256.0;
  double fraction = a + (b - a) * (percent - static_cast<double>(index));
  return ClampToInt64(fraction / 256.0 * info.DataSize);
}

void TMpegConverter::ConverterSeek(double wanted) {
  EmptyBuffers();
  wanted = std::max(wanted, 0.0);
  const TMediaInfo& info = MediaInfo();
  const double rate = DecodedFormat().SamplesPerSec;
  // Places in the decoded stream, where the encoder's and the decoder's delay
  // come first.
  double ms = wanted + double(fLeadSamples) * 1000.0 / rate;
  fPosition = std::llround(wanted * rate / 1000.0);
  fEnded = false;
  double frameMs = fFirst.FrameDuration();
  auto frameAt = [&](double at) {
    return static_cast<size_t>(ClampToInt64(std::floor(at / frameMs)));
  };
  size_t start = frameAt(ms - std::min(ms, kPrimeMs));
  int64_t offset = FrameOffset(start + fSkipFrames);
  double startMs = static_cast<double>(start) * frameMs;
  if (offset >= 0) {
    // Low-rate streams keep a frame's data further back than 100 ms: start
    // early enough for the frame before the one holding ms to find all of its.
    size_t before = frameAt(ms) + fSkipFrames;
    if (before > 0 && FrameOffset(before) >= 0) {
      --before;
      auto mainData = [&](size_t from) {
        int64_t bytes = static_cast<int64_t>(fFrames[before]) - fFrames[from];
        return bytes - kFrameOverhead * static_cast<int64_t>(before - from);
      };
      size_t steps = 0;
      while (start > 0 && steps < kMaxPrimeFrames && start + fSkipFrames <= before &&
             mainData(start + fSkipFrames) < kMaxReservoir) {
        --start;
        ++steps;
      }
    }
    offset = fFrames[start + fSkipFrames];
    startMs = static_cast<double>(start) * frameMs;
  } else {
    // Past the frames found (the stream ends or lost its sync): the Xing table
    // tells roughly where, else the end of the data.
    startMs = ms - std::min(ms, kPrimeMs);
    offset = XingOffset(startMs);
    if (offset < 0) {
      offset = info.DataSize;
      startMs = ms;
    }
  }
  ResetDecoder();
  {
    std::lock_guard lock(StreamLock());
    Stream()->SetPosition(info.DataOffset + offset);
  }
  const TWaveFormat& f = DecodedFormat();
  double dropMs = std::max(ms - startMs, 0.0);
  fDropBytes = static_cast<size_t>(std::llround(dropMs * f.SamplesPerSec / 1000.0)) * f.BlockAlign;
  SetCurrentTime(wanted);
}

bool TMpegConverter::Decode(TLocalBuffer& input) {
  if (!fDecoder || fEnded) return false;
  if (input.Filled() > 0) {
    if (mpg123_feed(fDecoder, input.Data(), input.Filled()) != MPG123_OK) return false;
    input.Clear();
  }
  fPcm.resize(kPcmPiece);
  for (;;) {
    size_t done = 0;
    int result = mpg123_read(fDecoder, fPcm.data(), fPcm.size(), &done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(fDecoder, &rate, &channels, &encoding);
      if (rate != static_cast<long>(DecodedFormat().SamplesPerSec) ||
          channels != DecodedFormat().Channels) {
        return false;
      }
      continue;
    }
    const uint8_t* pcm = fPcm.data();
    size_t skip = std::min(done, fDropBytes);
    fDropBytes -= skip;
    size_t bytes = done - skip;
    if (fTotalSamples >= 0) {
      // The encoder's padding after the last sample is not sound.
      size_t align = DecodedFormat().BlockAlign;
      int64_t left = std::max<int64_t>(fTotalSamples - fPosition, 0);
      bytes = std::min<size_t>(bytes, static_cast<size_t>(left) * align);
      fPosition += static_cast<int64_t>(bytes / align);
      if (bytes > 0) Deliver(pcm + skip, bytes);
      // What came now is delivered; the next call reports the end.
      if (fPosition >= fTotalSamples) {
        fEnded = true;
        return true;
      }
      if (result == MPG123_NEED_MORE || result == MPG123_DONE) return true;
      if (result == MPG123_ERR) return false;
      if (result != MPG123_OK || done == 0) return true;
      continue;
    }
    if (bytes > 0) Deliver(pcm + skip, bytes);
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) return true;
    // Damaged frames are skipped by the decoder; only a hard error ends the sound.
    if (result == MPG123_ERR) return false;
    if (result != MPG123_OK) return true;
    if (done == 0) return true;
  }
}

}  // namespace viv
