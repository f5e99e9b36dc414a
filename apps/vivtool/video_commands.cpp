// video
#include "model/objects/viv_slide.h"
#include "show/viv_source.h"
#include "tool.h"
#include "video/objects/viv_video.h"

namespace viv::tool {
namespace {

// Fields with no source fall back rather than fail: name and guid become "" without props, and
// source and codec become null without a playable holder.
TJson VideoJson(const TVivVideo& video) {
  TVivObjectProps* node = video.Props();
  TJson out;
  out["name"] = node ? node->Name : "";
  out["guid"] = node ? node->Guid : "";
  out["file"] = video.FileName();
  // An empty clip guid prints as JSON null, not "".
  out["clip"] = video.ClipGuid().empty() ? TJson(nullptr) : TJson(video.ClipGuid());
  TExtractorWrapper* holder = video.Holder();
  bool playable = holder && holder->HasSource();
  // Without a source the info is value-initialised, so width, height, fps, frame count and
  // interlaced come from its defaults.
  TVideoSourceInfo info = playable ? holder->Info() : TVideoSourceInfo{};
  out["source"] = playable ? TJson(info.Kind) : TJson(nullptr);
  out["codec"] = playable ? TJson(info.Codec) : TJson(nullptr);
  out["width"] = info.Width;
  out["height"] = info.Height;
  out["fps"] = info.Fps;
  out["frame_count"] = info.FrameCount;
  out["interlaced"] = info.Interlaced;
  out["video_time"] = video.VideoTime();
  // A negative wanted frame means none and prints as null.
  out["frame"] = video.WantedFrame() >= 0 ? TJson(video.WantedFrame()) : TJson(nullptr);
  out["field"] = video.Field();
  return out;
}

// The slide is animated to the time before its objects are walked, and every TVivVideo is reported
// in ForEachObject order; a TCommonException from loading becomes Fail with its message.
int RunVideo(const std::string& path, int32_t slideNumber, double time) {
  auto source = OpenShowSource(path);
  if (!source) return kExitFailure;
  try {
    auto slide = AnimatedSlide(*source, slideNumber, time);
    // AnimatedSlide has already said why on standard error, so only the status is returned.
    if (!slide) return kExitFailure;
    TJson videos = TJson::array();
    slide->ForEachObject([&](TVivObject& object) {
      if (auto* video = dynamic_cast<TVivVideo*>(&object)) videos.push_back(VideoJson(*video));
    });
    TJson out;
    out["slide"] = slideNumber;
    out["time"] = time;
    out["videos"] = videos;
    PrintJson(out);
  } catch (const TCommonException& e) {
    return Fail(e.Message());
  }
  return kExitOk;
}

}  // namespace

void AddVideoCommands(CLI::App& app, TToolState& state) {
  // Shared so the bound values outlive this function; the defaults are never used, since all three
  // options are required.
  auto show = std::make_shared<std::string>();
  auto slide = std::make_shared<int32_t>(1);
  auto time = std::make_shared<double>(0);
  CLI::App* video = app.add_subcommand(
      "video", "every video object of a slide at a time: its file, clip, video time and frame");
  video->add_option("SHOW", *show)->required();
  video->add_option("SLIDE", *slide, "slide number, from 1")->required();
  video->add_option("TIME", *time, "slide-relative time in ms")->required();
  video->callback([show, slide, time, &state] { state.ExitCode = RunVideo(*show, *slide, *time); });
}

}  // namespace viv::tool
