// music, mix
#include "audio/music/composite_params.h"
#include "audio/music/viv_music_source.h"
#include "show/viv_source.h"
#include "tool.h"

namespace viv::tool {
namespace {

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
  if (text.empty()) return nullptr;
  TCompositeParams params;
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
  out["main"] = music->PlayList().Count() > 0 ? DescriptionJson(music->PlayList().Item(0).Description)
                                              : TJson(nullptr);
  out["slides"] = TJson::array();
  for (size_t i = 0; i < music->SlideInfoCount(); ++i) {
    const TSlideMusicInfo& info = music->SlideInfo(i);
    TJson row;
    row["index"] = i;
    row["number"] = info.SlideNumber;
    row["comment"] = DescriptionJson(info.CommentDescription);
    row["comment_duration"] = info.CommentDuration;
    out["slides"].push_back(row);
  }
  PrintJson(out);
  return kExitOk;
}

}  // namespace

void AddMusicCommands(CLI::App& app, TToolState& state) {
  auto show = std::make_shared<std::string>();
  CLI::App* music = app.add_subcommand("music", "the show's music and comments as descriptions");
  music->add_option("SHOW", *show)->required();
  music->callback([show, &state] { state.ExitCode = RunMusic(*show); });
}

}  // namespace viv::tool
