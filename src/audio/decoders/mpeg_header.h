// MPEG-1/2/2.5 audio frame headers (layers I to III) and the Xing header that
// VBR encoders put into the first frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace viv {

struct TMpegHeader {
  int Version;          // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int Layer;            // 1 to 3
  uint32_t BitRate;     // kbit/s
  uint32_t SampleRate;  // Hz
  uint32_t Padding;     // bytes
  bool Mono;
  uint32_t SamplesPerFrame;
  uint32_t FrameSize;  // bytes, header included

  double FrameDuration() const { return SamplesPerFrame * 1000.0 / SampleRate; }
  // Where a Xing header would start, from the frame's first byte.
  size_t XingOffset() const;
};

inline constexpr size_t kMpegHeaderSize = 4;

// The header whose four bytes start at p, when they form a valid one.
std::optional<TMpegHeader> ParseMpegHeader(const uint8_t* p);

struct TXingHeader {
  bool Vbr;         // "Xing" (an "Info" header belongs to a constant-rate stream)
  uint32_t Frames;  // 0 when not given
  bool HasTable;
  std::array<uint8_t, 100> Table;
  // From the encoder's tag after it (LAME and FFmpeg write one): samples the
  // encoder put before the sound and after its end; -1 without a tag.
  int32_t EncoderDelay = -1;
  int32_t EncoderPadding = -1;
};

// What an MPEG decoder puts before the first sample of a layer III stream
// (its synthesis filter), on top of the encoder's delay.
inline constexpr int32_t kLayer3DecoderDelay = 529;

// The Xing or Info header inside the first frame, whose bytes (frame[0] ..
// frame[available - 1]) were read; parts that would lie past the frame or the
// bytes read are left out.
std::optional<TXingHeader> ParseXingHeader(const TMpegHeader& header, const uint8_t* frame,
                                           size_t available);

// Size of an ID3v2 tag at p (10-byte header plus its synch-safe size, plus
// 10 for a footer), 0 when p does not start one.
uint32_t Id3v2Size(const uint8_t* p, size_t available);

}  // namespace viv
