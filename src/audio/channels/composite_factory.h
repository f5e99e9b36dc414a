// Composite descriptions are decoded by the mixer, which registers its converter
// maker here at start-up so that channels can play them.
#pragma once

#include <string>

#include "audio/channels/sound_files.h"
#include "audio/decoders/wav_converter.h"

namespace viv {

// A converter for the description, opened, or none.
using TCompositeConverterMaker = TRef<TWavConverter> (*)(const std::string& description,
                                                         const TSoundFileCallbacks& files);

void RegisterCompositeConverterMaker(TCompositeConverterMaker maker);
// None when no mixer is registered or the description cannot be opened.
TRef<TWavConverter> MakeCompositeConverter(const std::string& description,
                                           const TSoundFileCallbacks& files);

}  // namespace viv
