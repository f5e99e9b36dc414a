/*
 * Parses the four-byte MPEG audio frame header into version, layer, rates and frame size, finds
 * the Xing or Info header inside a stream's first frame, and measures an ID3v2 tag ahead of the
 * audio. ParseMpegHeader comes first: its result gives ParseXingHeader the side-information offset
 * and the frame size that bound every read of the Xing fields.
 */
#include "audio/decoders/mpeg_header.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"

namespace viv {
namespace {

// kbit/s by [MPEG-1 or not][layer - 1][index].
constexpr uint16_t kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};

constexpr uint8_t kVersionReserved = 1;
constexpr uint8_t kLayerReserved = 0;
constexpr uint8_t kBitRateFree = 0;
constexpr uint8_t kBitRateBad = 15;
constexpr uint8_t kRateReserved = 3;
constexpr uint8_t kEmphasisReserved = 2;
constexpr uint8_t kModeMono = 3;
constexpr uint32_t kLayer1SlotBytes = 4;

constexpr uint32_t kXingFramesFlag = 1;
constexpr uint32_t kXingBytesFlag = 2;
constexpr uint32_t kXingTableFlag = 4;
constexpr uint32_t kXingQualityFlag = 8;
constexpr size_t kEncoderTagDelayAt = 21;
constexpr size_t kId3HeaderSize = 10;
constexpr uint8_t kId3FooterFlag = 0x10;

}  // namespace

size_t TMpegHeader::XingOffset() const {
  // The Xing header follows the side information, whose size depends on version and channel mode:
  // MPEG-1 has 17 or 32 bytes, MPEG-2 and 2.5 have 9 or 17.
  if (Version == 1) return kMpegHeaderSize + (Mono ? 17 : 32);
  return kMpegHeaderSize + (Mono ? 9 : 17);
}

std::optional<TMpegHeader> ParseMpegHeader(const uint8_t* p) {
  // The frame sync is 0xFF followed by a byte with its top three bits set.
  if (p[0] != 0xFF || p[1] < 0xE0) return std::nullopt;
  uint8_t versionBits = (p[1] >> 3) & 3;
  uint8_t layerBits = (p[1] >> 1) & 3;
  uint8_t rateIndex = p[2] >> 4;
  uint8_t freqIndex = (p[2] >> 2) & 3;
  // Rejecting the free and bad bit-rate indexes keeps BitRate above zero, so every FrameSize below
  // exceeds the four header bytes and a frame walk always advances.
  if (versionBits == kVersionReserved || layerBits == kLayerReserved || rateIndex == kBitRateFree ||
      rateIndex == kBitRateBad || freqIndex == kRateReserved || (p[3] & 3) == kEmphasisReserved) {
    return std::nullopt;
  }
  TMpegHeader h;
  // Version bits 3, 2 and 0 mean MPEG-1, MPEG-2 and MPEG-2.5; layer bits count down, so 3 gives
  // layer I.
  h.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.Layer = 4 - layerBits;
  h.BitRate = kBitRates[h.Version == 1 ? 0 : 1][h.Layer - 1][rateIndex];
  // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 rate of the same index.
  h.SampleRate = kMpeg1Rates[freqIndex] / (h.Version == 1 ? 1 : h.Version == 2 ? 2 : 4);
  h.Mono = (p[3] >> 6) == kModeMono;
  bool padded = (p[2] >> 1) & 1;
  if (h.Layer == 1) {
    h.SamplesPerFrame = 384;
    h.Padding = padded ? kLayer1SlotBytes : 0;
    h.FrameSize = (12 * h.BitRate * 1000 / h.SampleRate) * kLayer1SlotBytes + h.Padding;
  } else {
    h.SamplesPerFrame = (h.Layer == 3 && h.Version != 1) ? 576 : 1152;
    h.Padding = padded ? 1 : 0;
    // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 truncates to 417 bytes, or
    // 418 when padded.
    h.FrameSize = h.SamplesPerFrame / 8 * h.BitRate * 1000 / h.SampleRate + h.Padding;
  }
  return h;
}

std::optional<TXingHeader> ParseXingHeader(const TMpegHeader& header, const uint8_t* frame,
                                           size_t available) {
  // Every field is read only when it lies inside both the frame and the bytes read.
  size_t end = std::min<size_t>(available, header.FrameSize);
  size_t at = header.XingOffset();
  if (at + 8 > end) return std::nullopt;
  bool xing = std::memcmp(frame + at, "Xing", 4) == 0;
  if (!xing && std::memcmp(frame + at, "Info", 4) != 0) return std::nullopt;
  TXingHeader x{};
  x.Vbr = xing;
  uint32_t flags = BigEndian32(frame + at + 4);
  at += 8;
  if (flags & kXingFramesFlag) {
    // A cut-off frame count returns the header with Frames still 0.
    if (at + 4 > end) return x;
    x.Frames = BigEndian32(frame + at);
    at += 4;
  }
  if (flags & kXingBytesFlag) at += 4;
  if (flags & kXingTableFlag) {
    if (at + x.Table.size() <= end) {
      std::memcpy(x.Table.data(), frame + at, x.Table.size());
      x.HasTable = true;
    }
    // The offset moves past the table even when the table did not fit, which leaves at beyond end
    // so the encoder tag check below fails.
    at += x.Table.size();
  }
  if (flags & kXingQualityFlag) at += 4;
  // The encoder's tag: a 9-byte name ("LAME3.100", "Lavc59.37"), then method,
  // low-pass, replay gain (8), flags, bit rate, and 24 bits of delay and
  // padding, 12 each.
  if (at + kEncoderTagDelayAt + 3 <= end &&
      (std::memcmp(frame + at, "LAME", 4) == 0 || std::memcmp(frame + at, "Lavc", 4) == 0 ||
       std::memcmp(frame + at, "Lavf", 4) == 0)) {
    // The 24 bits hold the delay in the upper 12 and the padding in the lower 12: bytes 36, 2, 64
    // give 36 * 16 = 576 and 2 * 256 + 64 = 576.
    const uint8_t* d = frame + at + kEncoderTagDelayAt;
    x.EncoderDelay = (int32_t(d[0]) << 4) | (d[1] >> 4);
    x.EncoderPadding = (int32_t(d[1] & 0x0F) << 8) | d[2];
  }
  return x;
}

uint32_t Id3v2Size(const uint8_t* p, size_t available) {
  if (available < kId3HeaderSize || std::memcmp(p, "ID3", 3) != 0) return 0;
  if (p[3] == 0xFF || p[4] == 0xFF) return 0;
  uint32_t size = 0;
  // Each size byte adds 7 bits and must have its top bit clear: 0, 0, 2, 1 give 2 * 128 + 1 = 257,
  // so the tag spans 267 bytes, or 277 with a footer.
  for (int i = 6; i < 10; ++i) {
    if (p[i] & 0x80) return 0;
    size = (size << 7) | p[i];
  }
  return static_cast<uint32_t>(kId3HeaderSize) + size +
         ((p[5] & kId3FooterFlag) ? static_cast<uint32_t>(kId3HeaderSize) : 0);
}

}  // namespace viv
