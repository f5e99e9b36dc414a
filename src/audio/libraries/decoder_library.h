// The decoder libraries for WMA and Ogg Vorbis files: five plain functions
// each, reading the player's streams only through the stream callbacks.
#pragma once

#include <cstdint>

#include "audio/decoders/media_info.h"
#include "audio/streams/stream_callbacks.h"

namespace viv {

// Called by a decoder with the user value it was created with and the next
// piece of 16-bit PCM.
using TDecoderWriteProc = void (*)(void* user, const void* data, uint32_t count);

struct TDecoderLibrary {
  // Length, data offset and format of the stream's sound; true on success.
  bool (*GetMediaInfo)(void* stream, const TStreamCallbacks* callbacks, uint32_t* lengthMs,
                       uint32_t* dataOffset, TWaveFormat* format);
  // A decoder handle, or null. The last argument is reserved (0).
  void* (*CreateDecoder)(void* stream, const TStreamCallbacks* callbacks, TDecoderWriteProc write,
                         void* user, int reserved);
  void (*DestroyDecoder)(void* decoder);
  // Writes the next piece of PCM through the write function; nothing at the end.
  void (*Decode)(void* decoder);
  // Moves to *ms and stores the position actually reached there.
  void (*SetPosition)(void* decoder, uint32_t* ms);
};

// Ogg Vorbis on libvorbisfile.
const TDecoderLibrary& OggLibrary();
// Windows Media Audio on the media library.
const TDecoderLibrary& WmaLibrary();

}  // namespace viv
