/*
 * Fills the decoder library table for WMA by delegating to TMediaFile, opened with a ".wma"
 * extension hint and stream number -1 so that the best audio stream is chosen. GetMediaInfo and
 * CreateDecoder each open the stream separately. Decode forwards each piece of PCM the media file
 * yields to the write function.
 */
#include <cmath>
#include <vector>

#include "audio/libraries/decoder_library.h"
#include "audio/media/media_library.h"
#include "base/clamped_numbers.h"

namespace viv {
namespace {

constexpr const char* kExtension = ".wma";

struct TWmaDecoder {
  TRef<TMediaFile> File;
  TDecoderWriteProc Write;
  void* User;
  // This buffer is reused between Decode calls and cleared each time, so each write carries only
  // the newest piece.
  std::vector<uint8_t> Pcm;
};

bool GetMediaInfo(void* stream, const TStreamCallbacks* callbacks, uint32_t* lengthMs,
                  uint32_t* dataOffset, TWaveFormat* format) {
  TRef<TMediaFile> file = TMediaFile::Open(stream, *callbacks, kExtension, -1);
  if (!file) return false;
  *lengthMs = ClampToInt<uint32_t>(std::round(file->Duration()));
  *dataOffset = 0;
  *format = file->Format();
  return true;
}

void* CreateDecoder(void* stream, const TStreamCallbacks* callbacks, TDecoderWriteProc write,
                    void* user, int) {
  TRef<TMediaFile> file = TMediaFile::Open(stream, *callbacks, kExtension, -1);
  if (!file) return nullptr;
  // The handle holds its own reference to the file, which delete in DestroyDecoder drops.
  return new TWmaDecoder{file, write, user, {}};
}

void DestroyDecoder(void* handle) { delete static_cast<TWmaDecoder*>(handle); }

void Decode(void* handle) {
  auto* d = static_cast<TWmaDecoder*>(handle);
  d->Pcm.clear();
  // Nothing is written when DecodeNext yields no new sound, which the interface treats as the end.
  if (d->File->DecodeNext(d->Pcm)) {
    d->Write(d->User, d->Pcm.data(), static_cast<uint32_t>(d->Pcm.size()));
  }
}

void SetPosition(void* handle, uint32_t* ms) {
  // Decoding after the seek drops the sound before ms, so ms is reached.
  static_cast<TWmaDecoder*>(handle)->File->Seek(*ms);
}

constexpr TDecoderLibrary kLibrary = {&GetMediaInfo, &CreateDecoder, &DestroyDecoder, &Decode,
                                      &SetPosition};

}  // namespace

const TDecoderLibrary& WmaLibrary() { return kLibrary; }

}  // namespace viv
