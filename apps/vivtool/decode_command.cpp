// decode
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/streams/wave_writer.h"
#include "base/stream.h"
#include "tool.h"

namespace viv::tool {
namespace {

constexpr size_t kPiece = 17640;  // 100 ms of the mixing format
// Times beyond this (some 31 years) are no position in any sound file; the
// bound keeps every frame count computed from them exact and in range.
constexpr double kMaxTimeMs = 1e12;

struct TDecodeArgs {
  std::string File;
  std::string Out;
  double From = 0;
  double To = -1;  // the end of the sound
};

// A time option: finite and within the bound, or an error text.
std::string CheckTime(const char* option, double ms) {
  if (std::isfinite(ms) && std::abs(ms) <= kMaxTimeMs) return {};
  std::ostringstream text;
  text << option << " " << ms << ": not a time in ms from -" << kMaxTimeMs << " to " << kMaxTimeMs;
  return text.str();
}

int RunDecode(const TDecodeArgs& args) {
  for (const std::string& error : {CheckTime("--from", args.From), CheckTime("--to", args.To)}) {
    if (!error.empty()) return Fail(error);
  }
  auto stream = TFileStream::Open(args.File, TFileMode::Read);
  if (!stream) return Fail(args.File + ": cannot be opened");
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, args.File);
  if (info.Kind == TMediaKind::Unknown)
    return Fail(args.File + ": not a sound file the player decodes");
  TRef<TWavConverter> converter = OpenConverter(stream, info);
  if (!converter) return Fail(args.File + ": its decoder cannot open it");
  const TWaveFormat mixing = MixingFormat();
  converter->SetOutputFormat(mixing);
  double from = std::max(args.From, 0.0);
  converter->ConverterSeek(from);

  TWaveWriter writer(args.Out, mixing);
  // Whole frames up to --to; without it, up to the end of the data.
  uint64_t limit = UINT64_MAX;
  if (args.To >= 0) {
    double frames = std::max(std::floor((args.To - from) * mixing.SamplesPerSec / 1000.0), 0.0);
    limit = static_cast<uint64_t>(frames) * mixing.BlockAlign;
  }
  while (writer.DataSize() < limit) {
    bool real = converter->Read(kPiece);
    // The time counts only what was decoded, not the padding after the end.
    double decodedFrames =
        std::round((converter->CurrentTime() - from) * mixing.SamplesPerSec / 1000.0);
    uint64_t decoded = static_cast<uint64_t>(std::max(decodedFrames, 0.0)) * mixing.BlockAlign;
    uint64_t wanted = std::min(limit, decoded);
    size_t take = static_cast<size_t>(
        std::min<uint64_t>(wanted > writer.DataSize() ? wanted - writer.DataSize() : 0, kPiece));
    writer.Write(converter->Output().Data(), take);
    converter->Output().Drop(kPiece);
    if (!real || take < kPiece) break;
  }
  writer.Finish();
  // What was decoded up to the error is kept, but the file is not whole.
  if (converter->DecodeFailed()) return Fail(args.File + ": decoding failed");
  return kExitOk;
}

}  // namespace

void AddDecodeCommands(CLI::App& app, TToolState& state) {
  auto args = std::make_shared<TDecodeArgs>();
  CLI::App* decode = app.add_subcommand(
      "decode",
      "Decode a sound file through the converter of its kind, resampled to 44100 Hz "
      "stereo 16-bit, into a WAVE file");
  decode->add_option("FILE", args->File, "Sound file")->required();
  decode->add_option("OUT", args->Out, "WAVE file to write")->required();
  decode->add_option("--from", args->From, "Start time in ms");
  decode->add_option("--to", args->To, "End time in ms (default: the end of the sound)");
  decode->callback([args, &state] { state.ExitCode = RunDecode(*args); });
}

}  // namespace viv::tool
