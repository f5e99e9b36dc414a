// play: the show's music and comments on the sound card through the music player.
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "audio/player/viv_music_player.h"
#include "show/viv_source.h"
#include "tool.h"

namespace viv::tool {
namespace {

using namespace std::chrono_literals;

// Opening and decoding are asked for well ahead; a player that is not ready
// after this long will not be.
constexpr auto ReadyWait = 30s;
constexpr auto ReportPeriod = 1s;
constexpr auto EndCheckPeriod = 5ms;

struct TPlayOptions {
  std::string Show;
  double From = 0;
  double For = -1;  // to the end of the show (for ever when it repeats)
};

int RunPlay(const TPlayOptions& options) {
  if (options.From < 0) return Fail("--from must not be negative");
  TRef<TVivSource> source = OpenShowSource(options.Show);
  if (!source) return kExitFailure;
  const TSlideTimeline& timeline = source->Timeline();
  double end = TVivMusicPlayer::kNoLimit;
  if (options.For >= 0)
    end = options.From + options.For;
  else if (timeline.RepeatMode() != TRepeatMode::Repeat)
    end = timeline.ShowDuration();

  auto player = MakeRef<TVivMusicPlayer>(source);
  if (!player->HasAudio()) std::cerr << "no sound device: the show's clock runs silently\n";
  player->StartThreads();
  player->SetTime(end, options.From);
  auto deadline = std::chrono::steady_clock::now() + ReadyWait;
  while (!player->IsReady()) {
    if (std::chrono::steady_clock::now() > deadline)
      return Fail("the music player did not get ready");
    std::this_thread::sleep_for(5ms);
  }
  player->SetRunning(true);
  auto next = std::chrono::steady_clock::now();
  while (true) {
    double clock = player->GetTime();
    TJson line;
    line["clock"] = std::llround(clock);
    line["slide"] = timeline.FindSlideAtTime(clock);
    std::string text = line.dump() + "\n";
    WriteOutput(text.data(), text.size());
    FlushOutput();
    if (clock >= end) break;
    next += ReportPeriod;
    // The end is noticed when it comes, not at the next report; the time stops
    // at the end itself, so the last report is the end.
    while (std::chrono::steady_clock::now() < next && player->GetTime() < end)
      std::this_thread::sleep_for(EndCheckPeriod);
  }
  player->SetRunning(false);
  player.Reset();
  return FinishOutput(kExitOk);
}

}  // namespace

void AddPlayCommand(CLI::App& app, TToolState& state) {
  auto options = std::make_shared<TPlayOptions>();
  CLI::App* play = app.add_subcommand(
      "play",
      "plays the show's music and comments on the sound card, printing the show clock "
      "once a second");
  play->add_option("SHOW", options->Show)->required();
  play->add_option("--from", options->From, "show time to start at, ms");
  play->add_option("--for", options->For, "how long to play, ms (default: to the show's end)");
  play->callback([options, &state] { state.ExitCode = RunPlay(*options); });
}

}  // namespace viv::tool
