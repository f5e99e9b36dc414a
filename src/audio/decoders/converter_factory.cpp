/*
 * Maps a media kind to its converter class and opens that converter on a stream rewound to
 * position 0. A missing decoder and an Open that fails or throws a common exception both give a
 * null result.
 */
#include "audio/decoders/converter_factory.h"

#include "audio/decoders/adpcm_converter.h"
#include "audio/decoders/dll_converter.h"
#include "audio/decoders/ffmpeg_converter.h"
#include "audio/decoders/mpeg_converter.h"
#include "audio/streams/stream_callbacks.h"
#include "base/exceptions.h"

namespace viv {

TRef<TWavConverter> CreateConverter(const TMediaInfo& info) {
  switch (info.Kind) {
    case TMediaKind::PcmWav:
    case TMediaKind::FloatWav: return MakeRef<TWavConverter>();
    case TMediaKind::Mpeg: return MakeRef<TMpegConverter>();
    case TMediaKind::AdpcmWav: return MakeRef<TAdpcmConverter>();
    case TMediaKind::Wma: return MakeRef<TDllConverter>(WmaLibrary());
    case TMediaKind::Ogg: return MakeRef<TDllConverter>(OggLibrary());
    case TMediaKind::MediaLibrary: return MakeRef<TFFMpegConverter>();
    // Composite, Unknown and any other unlisted kind end in this assertion.
    default: VIV_FAIL("Unexpected converter kind");
  }
}

TRef<TWavConverter> OpenConverter(TRef<TStream> stream, const TMediaInfo& info) {
  TRef<TWavConverter> converter = CreateConverter(info);
  if (!converter) return nullptr;
  {
    std::lock_guard lock(StreamLock());
    // The stream is rewound under the shared stream lock before it is handed over, so Open always
    // parses from the file's first byte.
    stream->SetPosition(0);
  }
  converter->SetStream(std::move(stream));
  try {
    if (!converter->Open(info)) return nullptr;
  } catch (const TCommonException&) {
    return nullptr;
  }
  return converter;
}

}  // namespace viv
