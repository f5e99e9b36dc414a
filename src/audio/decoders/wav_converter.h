// The converter interface: reads a sound file from a stream, decodes it and
// delivers PCM in a requested format, with seeking by milliseconds. This base
// class is also the converter of plain PCM and IEEE-float WAV files.
#pragma once

#include <cstddef>
#include <memory>

#include "audio/decoders/local_buffer.h"
#include "audio/decoders/media_info.h"
#include "audio/decoders/pcm_resampler.h"
#include "base/ref_object.h"
#include "base/stream.h"

namespace viv {

// Use: SetStream, Open with the media info, optionally SetOutputFormat, then
// ConverterSeek and Read in any order. After Read(n) the output buffer holds at
// least n bytes; the caller takes what it needs and drops it from there.
class TWavConverter : public TRefObject {
 public:
  static constexpr size_t kChunkSize = 4096;
  static constexpr size_t kChunkSize24Bit = 12288;

  void SetStream(TRef<TStream> stream) { fStream = std::move(stream); }
  TStream* Stream() const { return fStream.Get(); }

  // Moves to ms from the start of the sound; following reads start there.
  virtual void ConverterSeek(double ms);
  // Turns the bytes of input into output; false when decoding failed.
  virtual bool Decode(TLocalBuffer& input);
  // Reads more of the file into the input buffer; false at the end of data.
  virtual bool FillInput();
  // Prepares for decoding; false when the file cannot be decoded.
  virtual bool Open(const TMediaInfo& info);
  // Makes sure the output holds at least bytes bytes, padding with silence at
  // the end of data; false when nothing real was delivered.
  virtual bool Read(size_t bytes);

  // From now on output comes in this format (resampled when it differs).
  void SetOutputFormat(const TWaveFormat& format);
  const TWaveFormat& OutputFormat() const { return fOutput.Format(); }
  TLocalBuffer& Output() { return fOutput; }
  const TMediaInfo& MediaInfo() const { return fInfo; }
  // ms of sound decoded so far.
  double CurrentTime() const { return fCurrentTime; }
  // Whether a Read since the last move ended on a decoding error rather than
  // at the end of the data.
  bool DecodeFailed() const { return fDecodeFailed; }

 protected:
  // Formats a decoder delivers and the chunk it reads, set by Open.
  bool OpenBuffers(const TWaveFormat& decoded, size_t chunkSize);
  // Moves decoded PCM (in the decoded format) into the output, resampling
  // when the formats differ, and advances the current time; returns the bytes
  // of decoded taken (whole frames).
  size_t Deliver(const uint8_t* decoded, size_t bytes);
  void SetCurrentTime(double ms) { fCurrentTime = ms; }
  // Empties the buffers for a move; the move forgets an earlier decoding error.
  void EmptyBuffers();
  TLocalBuffer& Input() { return fInput; }
  TMediaInfo& Info() { return fInfo; }
  const TWaveFormat& DecodedFormat() const { return fDecoded; }
  size_t ChunkSize() const { return fChunkSize; }
  int64_t DataEnd() const;

 private:
  TRef<TStream> fStream;
  TMediaInfo fInfo;
  TWaveFormat fDecoded;
  TLocalBuffer fInput;
  TLocalBuffer fOutput;
  std::unique_ptr<TPcmResampler> fResampler;
  size_t fChunkSize = kChunkSize;
  double fCurrentTime = 0;
  bool fDecodeFailed = false;
};

// True for integer PCM of 8 to 32 bits and 32-bit float with 1 to 8 channels
// at a rate the resampler can handle without producing unbounded output, and
// a block align that matches.
bool IsUsablePcmFormat(const TWaveFormat& format);

}  // namespace viv
