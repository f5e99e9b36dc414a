#include "audio/player/play_items.h"

#include <algorithm>
#include <cmath>

#include "audio/output/play_counter.h"
#include "audio/player/viv_music_player.h"
#include "base/exceptions.h"
#include "base/log.h"

namespace viv {

namespace {
// A comment finishes this long before its end, so its sound is never cut late.
constexpr double CommentEndLeadMs = 10;
// Play-list entries looked at in one pass; a list of zero-length entries that
// repeats must not keep the loop for ever.
constexpr size_t MaxEntriesPerPass = 1000;
// Logged when one pass over a sequence's channels takes longer.
constexpr double WatchLogMs = 1;

std::string Number(double value) { return std::to_string(int64_t(std::llround(value))); }
}  // namespace

TPlayItem::TPlayItem(TVivMusicPlayer& player) : fPlayer(player), fId(player.NextItemId()) {}

TRef<TVivChannel> TPlayItem::RequestChannel(const std::string& description,
                                            int32_t startPosition, double startAt, double end) {
  return fPlayer.RequestChannel(*this, description, startPosition, startAt, end);
}

void TPlayItem::DropChannel(TVivChannel& channel, const char* stopLog, double time) {
  if (channel.Playing) {
    if (stopLog)
      LogLine(std::string(stopLog) + channel.Description +
              (time >= 0 ? "   IntTime: " + Number(time) : std::string()));
    channel.Stop();
  } else {
    channel.Cancel();
  }
  fPlayer.ReleaseChannel(channel);
}

// ---- sequences of the main play list

TPlaySequence::TPlaySequence(TVivMusicPlayer& player, const TPlayList& list, bool synced,
                             double start, double offset)
    : TPlayItem(player), fList(list), fSynced(synced), fStart(start), fOffset(offset) {
  fReady = list.Count() == 0;
}

void TPlaySequence::UpdateReady() {
  fReady = std::all_of(fChannels.begin(), fChannels.end(),
                       [](const TRef<TVivChannel>& c) { return c->Ready; });
}

void TPlaySequence::ChannelArrived(TVivChannel& channel) {
  bool mine = std::any_of(fChannels.begin(), fChannels.end(),
                          [&](const TRef<TVivChannel>& c) { return c.Get() == &channel; });
  VIV_ASSERT(mine, "Channel of another sequence");
  channel.Ready = true;
  UpdateReady();
}

void TPlaySequence::Update(bool running, double x) {
  if (fFinished) return;
  if (fStarted) {
    if (fSynced && !running) {
      // Music that follows the show stops when the show pauses.
      for (auto& channel : fChannels) channel->Stop();
      fStarted = false;
    }
    if (fStarted) {
      Run(fSynced ? x - fStart + fOffset : fPlayer.Clock() - fStartClock + fOffset);
      return;
    }
  }
  if (x >= fStart) {
    if (running) {
      fStarted = true;
      if (!fSynced) fStartClock = fPlayer.Clock();
      LogLine("Sequence started at abs Time " + Number(x));
    }
    Run(fSynced ? x - fStart + fOffset : fOffset);
    if (fFinished) return;
    if (running || fSynced) {
      TPlaySequence* previous = fPlayer.CurrentSequence();
      fPlayer.SetCurrentSequence(this);
      if (previous && previous != this) previous->Finish(true);
    }
  } else {
    // Before its start: the sounds are asked for already.
    Run(fOffset);
  }
}

void TPlaySequence::Run(double a) {
  double began = SystemMs();
  size_t count = fList.Count();
  bool repeat = fList.Repeat();
  if (repeat) {
    if (count == 0 || fList.TotalLength() <= 0) return;
  } else if (a > fList.TotalLength()) {
    Finish(true);
    return;
  }
  size_t k = fNextEntry;
  for (size_t looked = 0; (repeat || k < count) && looked < MaxEntriesPerPass; ++looked) {
    TMusicItemInfo entry = fList.Item(k);
    if (entry.Start >= a + TVivMusicPlayer::kPreloadWindow) break;
    ++k;
    if (entry.Start + entry.Duration <= a) continue;
    LogLine("Preload " + entry.Description);
    LogLine("Preload to time start " + Number(entry.Start));
    double off = std::max(a - entry.Start, 0.0);
    if (off > entry.Duration) continue;
    fChannels.push_back(RequestChannel(entry.Description, int32_t(std::llround(off)),
                                       off + entry.Start, entry.Start + entry.Duration));
    fReady = false;
  }
  fNextEntry = k;
  if (!fStarted) {
    UpdateReady();
    return;
  }
  for (size_t i = 0; i < fChannels.size();) {
    TVivChannel& channel = *fChannels[i];
    if (a < channel.End) {
      if (channel.Ready && !channel.Playing && a >= channel.StartAt) {
        LogLine("Start Channel: " + channel.Description + "   IntTime: " + Number(a));
        channel.Start();
      }
      ++i;
      continue;
    }
    TRef<TVivChannel> done = std::move(fChannels[i]);
    fChannels.erase(fChannels.begin() + long(i));
    double releasing = SystemMs();
    DropChannel(*done, "Stop Channel: ", a);
    LogLine("Release Channel Time " + Number(SystemMs() - releasing));
  }
  UpdateReady();
  double took = SystemMs() - began;
  if (took > WatchLogMs) LogLine("|||||||||||||||||||||||||| Watch Synch Time " + Number(took));
}

void TPlaySequence::Finish(bool forced) {
  if (fFinished || (!fSynced && !forced)) return;
  fFinished = true;
  LogLine("Finally sequence stop " + Number(fPlayer.Clock() - fStartClock));
  for (auto& channel : fChannels) DropChannel(*channel, "Stop Channel: ");
  fChannels.clear();
}

void TPlaySequence::Cleanup() {
  Finish(true);
  if (fPlayer.CurrentSequence() == this) {
    fPlayer.SetCurrentSequence(nullptr);
    LogLine("Clear CurSequence");
  }
  LogLine("TPlaySequence.Disposed");
}

// ---- sound comments of the slides

TPlayComment::TPlayComment(TVivMusicPlayer& player) : TPlayItem(player) {}

void TPlayComment::Request(const std::string& description, int32_t startPosition,
                           double startAt, double end) {
  VIV_ASSERT(!fChannel, "Second channel for a comment");
  fChannel = RequestChannel(description, startPosition, startAt, end);
}

void TPlayComment::ChannelArrived(TVivChannel& channel) {
  VIV_ASSERT(fChannel.Get() == &channel, "Channel of another comment");
  channel.Ready = true;
  fReady = true;
}

void TPlayComment::Update(bool running, double x) {
  if (fFinished || !fReady || !fChannel) return;
  if (x >= fChannel->End - CommentEndLeadMs) {
    Finish(true);
  } else if (fChannel->Playing) {
    if (!running && fStopWhenPaused) fChannel->Stop();
  } else if (running && x >= fChannel->StartAt) {
    // A stopped channel resumes where it stopped.
    fChannel->Start();
    fPlayer.SetCurrentComment(this);
  }
}

void TPlayComment::Finish(bool) {
  if (fFinished) return;
  fFinished = true;
  if (fChannel) DropChannel(*fChannel);
}

void TPlayComment::Cleanup() {
  Finish(true);
  if (fPlayer.CurrentComment() == this) {
    fPlayer.SetCurrentComment(nullptr);
    LogLine("Clear CurComment !!!!!!!!!!!");
  } else {
    LogLine("Dispose noncurrent channel !!!!!!!!!!!");
  }
}

}  // namespace viv
