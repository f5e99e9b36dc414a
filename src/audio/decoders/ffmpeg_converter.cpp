/*
 * Drives a media-library file: each decoded frame lands in fPcm and is handed out from fPcmStart
 * until it is used up, and then the next frame is decoded. Output is converted to the mixing
 * format when the file's own format differs.
 */
#include "audio/decoders/ffmpeg_converter.h"

#include <algorithm>

namespace viv {

bool TFFMpegConverter::Open(const TMediaInfo& info) {
  Info() = info;
  fFile = TMediaFile::Open(TRef<TStream>(Stream()), info.Extension, info.StreamNumber);
  if (!fFile) return false;
  if (!OpenBuffers(fFile->Format(), kChunkSize)) return false;
  if (fFile->Format() != MixingFormat()) SetOutputFormat(MixingFormat());
  ConverterSeek(0);
  return true;
}

void TFFMpegConverter::ConverterSeek(double ms) {
  EmptyBuffers();
  fPcm.clear();
  fPcmStart = 0;
  ms = std::max(ms, 0.0);
  fFile->Seek(ms);
  SetCurrentTime(ms);
}

bool TFFMpegConverter::FillInput() {
  // Undelivered bytes remain, so no new frame is decoded yet.
  if (fPcmStart < fPcm.size()) return true;
  fPcm.clear();
  fPcmStart = 0;
  return fFile->DecodeNext(fPcm);
}

bool TFFMpegConverter::Decode(TLocalBuffer&) {
  fPcmStart += Deliver(fPcm.data() + fPcmStart, fPcm.size() - fPcmStart);
  // A partial frame left over cannot be delivered; drop it.
  if (fPcm.size() - fPcmStart < DecodedFormat().BlockAlign) fPcmStart = fPcm.size();
  return true;
}

}  // namespace viv
