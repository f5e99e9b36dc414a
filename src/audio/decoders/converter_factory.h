// Chooses the converter for a kind of sound file.
#pragma once

#include <string_view>

#include "audio/decoders/media_info.h"
#include "audio/decoders/wav_converter.h"

namespace viv {

// A new converter, not yet opened, for the kind of the media info; none when
// the decoder for that kind is not available. Composite descriptions have
// their own factory; they and unknown kinds reaching here are the assertion
// "Unexpected converter kind".
TRef<TWavConverter> CreateConverter(const TMediaInfo& info);

// The converter made, given the stream and opened with the media info; none
// when the kind has no decoder or opening failed.
TRef<TWavConverter> OpenConverter(TRef<TStream> stream, const TMediaInfo& info);

}  // namespace viv
