/*
 * Writes a 44-byte header with both sizes set to 0, then appends the sound data and counts it.
 * Finish goes back and writes the two sizes, so it must come after the last Write.
 */
#include "audio/streams/wave_writer.h"

#include <cstdint>
#include <limits>

namespace viv {
namespace {

constexpr int64_t kRiffSizeAt = 4;
// The data chunk's size follows "RIFF", its size, "WAVE", the format chunk's 8-byte header, its 16
// bytes and "data": 4+4+4+8+16+4 = 40.
constexpr int64_t kDataSizeAt = 40;
// "WAVE", the format chunk (8 + 16 bytes) and the data chunk's header.
constexpr uint64_t kHeaderBytesInRiffSize = 4 + 24 + 8;

void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

TWaveWriter::TWaveWriter(const std::string& path, const TWaveFormat& format) {
  fFile = TFileStream::Open(path, TFileMode::Create);
  if (!fFile) throw EStreamError("Cannot create " + path);
  std::string header = "RIFF";
  Put32(header, 0);
  header += "WAVEfmt ";
  Put32(header, 16);
  Put16(header, format.FormatTag);
  Put16(header, format.Channels);
  Put32(header, format.SamplesPerSec);
  Put32(header, format.AvgBytesPerSec);
  Put16(header, format.BlockAlign);
  Put16(header, format.BitsPerSample);
  header += "data";
  Put32(header, 0);
  fFile->WriteText(header);
}

void TWaveWriter::Write(const void* data, size_t count) {
  fFile->WriteBuffer(data, count);
  fDataSize += count;
}

void TWaveWriter::Finish() {
  // The RIFF size covers everything after its own 8 bytes: with 1000 data bytes it is 1036. Past
  // the 32-bit range nothing is written back, and both sizes stay 0.
  if (fDataSize + kHeaderBytesInRiffSize > std::numeric_limits<uint32_t>::max()) {
    throw EStreamError("Sound too long for a WAVE file");
  }
  std::string size;
  Put32(size, static_cast<uint32_t>(fDataSize + kHeaderBytesInRiffSize));
  fFile->SetPosition(kRiffSizeAt);
  fFile->WriteText(size);
  size.clear();
  Put32(size, static_cast<uint32_t>(fDataSize));
  fFile->SetPosition(kDataSizeAt);
  fFile->WriteText(size);
}

}  // namespace viv
