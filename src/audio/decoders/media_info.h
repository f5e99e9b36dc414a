// What the player knows about a sound file before decoding it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace viv {

// The wave-format record of a PCM or compressed sound stream.
struct TWaveFormat {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;

  friend bool operator==(const TWaveFormat&, const TWaveFormat&) = default;
};

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatAdpcm = 2;
inline constexpr uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr uint16_t kWaveFormatMpegLayer3 = 85;

// Interleaved integer PCM with block align and byte rate filled in.
TWaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
// What everything is mixed in: 44100 Hz, stereo, 16-bit.
TWaveFormat MixingFormat();

enum class TMediaKind : uint8_t {
  Unknown = 0,
  PcmWav = 1,
  AdpcmWav = 2,
  FloatWav = 3,
  Mpeg = 4,
  Wma = 5,
  Ogg = 6,
  Composite = 9,
  MediaLibrary = 10,
};

// Bytes of the format-specific area: the MS ADPCM coefficient table.
inline constexpr size_t kAdpcmExtraSize = 32;
inline constexpr size_t kXingTableSize = 100;

// The media-info record. Every field the extractor does not set stays 0.
struct TMediaInfo {
  uint32_t DataOffset = 0;       // first byte of sound data in the stream
  uint32_t DataSize = 0;         // bytes of sound data
  uint32_t Length = 0;           // ms
  uint32_t EstimatedLength = 0;  // MPEG: ms from the file size and the bit rate
  uint32_t FrameSize = 0;        // MPEG: bytes per frame
  double FrameDuration = 0;      // MPEG: ms per frame
  uint32_t InRiff = 0;           // 1 when an MPEG stream sits inside a RIFF file
  TMediaKind Kind = TMediaKind::Unknown;
  TWaveFormat PcmFormat;  // the decoded data's format
  // MS ADPCM: the extra format bytes after the extra-size field. MPEG: a
  // 32-bit -1 stored from byte 1 when the stream is VBR (Xing header).
  std::array<uint8_t, kAdpcmExtraSize> Extra{};

  // MPEG: a Xing or Info header fills the first frame, with the frame count
  // and seek table when present.
  bool HasXingHeader = false;
  uint32_t XingFrames = 0;
  bool HasXingTable = false;
  std::array<uint8_t, kXingTableSize> XingTable{};
  // MPEG layer III with an encoder's tag: the samples its encoder put before the
  // sound and after its end, which decoding leaves out (gapless, sample-exact).
  bool HasEncoderDelay = false;
  uint32_t EncoderDelay = 0;
  uint32_t EncoderPadding = 0;
  // Files read through the media library: the extension that names the
  // container and the audio stream chosen by the "?" number (-1: the first).
  std::string Extension;
  int StreamNumber = -1;

  bool IsVbr() const;
  void SetVbr(bool vbr);
};

}  // namespace viv
