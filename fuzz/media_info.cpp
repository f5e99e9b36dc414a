// Any bytes as a sound file: the first byte picks the name's extension, the
// rest is the file. Reading its media info and decoding a little of it, after
// a seek, never crashes, never allocates what the file claims and never
// waits: the names carry every extension FFmpeg guesses formats from,
// playlists and session descriptions included, whose entries must not be
// opened.
#include <cstdint>
#include <string>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "base/exceptions.h"
#include "base/stream.h"

namespace {
const char* const kNames[] = {
    "a.wav", "a.mp3",    "a.ogg",  "a.wma",  "a.mp2",  "a.avi?1", "a.mp1",      "a.m4a",    "a.mp4",
    "a.mov", "a.3gp",    "a.flac", "a.opus", "a.oga",  "a.aac",   "a.ac3",      "a.eac3",   "a.mka",
    "a.mkv", "a.webm",   "a.asf",  "a.wmv",  "a.mpg",  "a.vob",   "a.ts",       "a.flv",    "a.aif",
    "a.caf", "a.w64",    "a.wv",   "a.ape",  "a.au",   "a.amr",   "a.dts",      "a.nut",    "a.mxf",
    "a.rm",  "a.dv",     "a.y4m",  "a.jpg",  "a.png",  "a.bmp",   "a.gif",      "a.txt",    "a.srt",
    "a.vtt", "a.m3u8",   "a.m3u",  "a.pls",  "a.mpd",  "a.ism",   "a.ffconcat", "a.concat", "a.sdp",
    "a.rtp", "a.m3u8?0", "a.xspf", "a.asx",  "a.smil", "a.avs",   "a.m4a?1"};
constexpr size_t kRead = 4410 * 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  auto stream = viv::MakeRef<viv::TMemoryStream>(
      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    viv::TMediaInfo info = viv::TMediaInfoExtractor::Extract(*stream, name);
    if (info.Kind == viv::TMediaKind::Unknown) return 0;
    viv::TRef<viv::TWavConverter> converter = viv::OpenConverter(stream, info);
    if (!converter) return 0;
    converter->SetOutputFormat(viv::MixingFormat());
    converter->Read(kRead);
    converter->Output().Clear();
    converter->ConverterSeek(info.Length / 2.0);
    converter->Read(kRead);
  } catch (const viv::TCommonException&) {
    // Stream errors and assertions are the player's own reports; crashes are not.
  }
  return 0;
}
