// music, mix
#include <algorithm>
#include <filesystem>
#include <optional>

#include "audio/decoders/media_info.h"
#include "audio/mixing/composite_converter.h"
#include "audio/mixing/mixing_format.h"
#include "audio/music/composite_params.h"
#include "audio/music/viv_music_source.h"
#include "audio/streams/wave_writer.h"
#include "base/stream.h"
#include "container/file_accessor.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "tool.h"

namespace viv::tool {
namespace {

// Each envelope that is not automatic becomes an array of [time, volume] pairs; automatic
// envelopes are left out entirely.
TJson EnvelopesJson(const TVolumeParamsList& list) {
  TJson out = TJson::array();
  for (const TVolumeParams& envelope : list.Envelopes()) {
    if (envelope.Automatic()) continue;
    TJson points = TJson::array();
    for (const TVolumeItem& point : envelope.Points()) points.push_back({point.Time, point.Volume});
    out.push_back(points);
  }
  return out;
}

// A description as the player reads it back; null for no text.
TJson DescriptionJson(const std::string& text) {
  // Empty text gives null, so a missing description differs from one that parses to no items.
  if (text.empty()) return nullptr;
  TCompositeParams params;
  // The text is parsed by the same description loader the player uses, so the JSON shows what the
  // player would read.
  params.LoadDescription(text);
  TJson out;
  out["duration"] = params.Duration;
  out["items"] = TJson::array();
  for (const TCompositeItem& item : params.Items) {
    TJson row;
    row["file"] = item.FileName;
    row["timeline"] = item.TimeLine;
    row["begin"] = item.BeginTime;
    row["duration"] = item.Duration;
    row["envelopes"] = EnvelopesJson(item.Volumes);
    out["items"].push_back(row);
  }
  // A description without a main volume gives an empty array.
  out["main_volume"] = params.MainVolume ? EnvelopesJson(*params.MainVolume) : TJson::array();
  return out;
}

int RunMusic(const std::string& path) {
  auto source = OpenShowSource(path);
  if (!source) return kExitFailure;
  auto music = MakeRef<TVivMusicSource>(source);
  TJson out;
  out["enabled"] = music->MusicEnabled();
  out["sync_mode"] = music->SyncMode();
  out["repeat_music"] = music->RepeatMusic();
  out["cut_comments"] = music->CutComments();
  // Only the first playlist item is shown as the main music; an empty playlist gives null.
  out["main"] = music->PlayList().Count() > 0
                    ? DescriptionJson(music->PlayList().Item(0).Description)
                    : TJson(nullptr);
  out["slides"] = TJson::array();
  for (size_t i = 0; i < music->SlideInfoCount(); ++i) {
    const TSlideMusicInfo& info = music->SlideInfo(i);
    TJson row;
    // Index is the 0-based position in the slide list; number is the slide number the info itself
    // holds.
    row["index"] = i;
    row["number"] = info.SlideNumber;
    row["comment"] = DescriptionJson(info.CommentDescription);
    row["comment_duration"] = info.CommentDuration;
    out["slides"].push_back(row);
  }
  PrintJson(out);
  return kExitOk;
}

// The input of one mix: the description text and the accessor its sound files are opened through.
struct TMixInput {
  std::string Description;
  TRef<TFileAccessor> Accessor;
  // Empty for a show, whose names are passed to the show's accessor unchanged.
  std::string Folder;  // relative names of a description file lie here
};

// A file that starts with the composite tag is a description whose sound
// files lie beside it; anything else is opened as a show.
std::optional<TMixInput> ReadMixInput(const std::string& path, int slide, int& exitCode) {
  // Every failing return reports kExitFailure except a missing description, which switches to
  // kExitNotFound below.
  exitCode = kExitFailure;
  // A file that cannot be opened here falls through to the show loader, which reports its own
  // error.
  if (auto file = TFileStream::OpenQuiet(path)) {
    std::string head(kCompositeMagic.size(), '\0');
    // A file shorter than the tag gives a shorter head, which the check below then sees as it is.
    head.resize(file->Read(head.data(), head.size()));
    if (IsCompositeDescription(head)) {
      const int64_t size = file->GetSize();
      // The size is checked before the text buffer is allocated.
      if (size >= TIniFile::kMaxTextSize) {
        Fail("the description is too large");
        return std::nullopt;
      }
      std::string text(static_cast<size_t>(size), '\0');
      // The head has already been read, so the file is read again from its start.
      file->SetPosition(0);
      text.resize(file->Read(text.data(), text.size()));
      // For a bare name such as "music.txt" the parent path is empty, so the folder recorded for
      // relative names is ".".
      const std::string folder = std::filesystem::path(path).parent_path().string();
      return TMixInput{std::move(text), NewDiskAccessor(folder), folder.empty() ? "." : folder};
    }
  }
  auto source = OpenShowSource(path);
  if (!source) return std::nullopt;
  auto music = MakeRef<TVivMusicSource>(source);
  std::string description;
  // The slide is 1-based: --slide 3 takes SlideInfo(2); zero or a negative value selects the
  // show's music instead.
  if (slide > 0) {
    if (static_cast<size_t>(slide) > music->SlideInfoCount()) {
      Fail("the show has no slide " + std::to_string(slide));
      return std::nullopt;
    }
    description = music->SlideInfo(static_cast<size_t>(slide - 1)).CommentDescription;
  } else if (music->PlayList().Count() > 0) {
    description = music->PlayList().Item(0).Description;
  }
  if (description.empty()) {
    exitCode = kExitNotFound;
    Fail(slide > 0 ? "slide " + std::to_string(slide) + " has no comment"
                   : "the show has no music");
    return std::nullopt;
  }
  // The folder is left empty, so the loader passes every name to the show's accessor as written.
  return TMixInput{std::move(description), TRef<TFileAccessor>(&source->Accessor()), {}};
}

int RunMix(const std::string& input, const std::string& outPath, int64_t from,
           std::optional<int64_t> to, int slide) {
  int exitCode = kExitFailure;
  std::optional<TMixInput> mix = ReadMixInput(input, slide, exitCode);
  if (!mix) return exitCode;
  TRef<TFileAccessor> accessor = mix->Accessor;
  const std::string folder = mix->Folder;
  // Relative names of a description file are joined to its folder; names with the disk prefix or a
  // leading slash go to the accessor unchanged.
  TSoundLoader loader{
      [accessor, folder](std::string_view name) {
        if (folder.empty() || name.starts_with(kDiskPrefix) || name.starts_with('/')) {
          return accessor->OpenStream(name);
        }
        return accessor->OpenStream(folder + "/" + std::string(name));
      },
      nullptr};
  TRef<TWavConverter> converter = CreateCompositeConverter(mix->Description, loader);
  if (!converter) return Fail("not a valid composite description");

  const int64_t duration = converter->MediaInfo().Length;
  // Times are clamped into the description: with a 60000 ms length, --from 70000 becomes 60000,
  // the end equals it, and an empty WAVE file is written.
  from = std::clamp<int64_t>(from, 0, duration);
  const int64_t end = std::clamp<int64_t>(to.value_or(duration), from, duration);
  // The byte count is the difference of the two byte offsets of the mixing format.
  const int64_t total = MixBytes(end) - MixBytes(from);
  // The RIFF size field is 32 bits and counts 36 header bytes besides the data, so the data may be
  // at most UINT32_MAX - 36 bytes.
  if (total > int64_t{UINT32_MAX} - 36) return Fail("the range is too long for one WAV file");

  TWaveWriter writer(outPath, MixingFormat());
  converter->ConverterSeek(static_cast<double>(from));
  // Data is mixed one second at a time; the last chunk is whatever remains.
  constexpr int64_t kChunk = kMixBytesPerSecond;
  for (int64_t written = 0; written < total;) {
    const size_t n = static_cast<size_t>(std::min(kChunk, total - written));
    converter->Read(n);
    writer.Write(converter->Output().Data(), n);
    // The written bytes are dropped from the output so the next Read starts with an empty buffer.
    converter->Output().Drop(n);
    written += static_cast<int64_t>(n);
  }
  writer.Finish();
  return kExitOk;
}

}  // namespace

void AddMusicCommands(CLI::App& app, TToolState& state) {
  auto show = std::make_shared<std::string>();
  CLI::App* music = app.add_subcommand("music", "the show's music and comments as descriptions");
  music->add_option("SHOW", *show)->required();
  music->callback([show, &state] { state.ExitCode = RunMusic(*show); });

  auto input = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  auto from = std::make_shared<int64_t>(0);
  // Left empty unless --to is given, so the description's length is the default end.
  auto to = std::make_shared<std::optional<int64_t>>();
  auto slide = std::make_shared<int>(0);
  CLI::App* mix = app.add_subcommand(
      "mix", "render a show's music or comment, or a composite description, to a WAV file");
  mix->add_option("INPUT", *input, "a show, or a file holding a composite description")->required();
  mix->add_option("OUT", *out, "the WAV file written: 44100 Hz, stereo, 16-bit")->required();
  mix->add_option("--from", *from, "start in ms (default 0)");
  mix->add_option("--to", *to, "end in ms (default: the end of the description)");
  mix->add_option("--slide", *slide, "mix slide N's comment (1-based) instead of the music");
  // The lambda copies the shared pointers, keeping the option storage alive for the callback.
  mix->callback([=, &state] { state.ExitCode = RunMix(*input, *out, *from, *to, *slide); });
}

}  // namespace viv::tool
