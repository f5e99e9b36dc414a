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

TRef<TVivChannel> TPlayItem::RequestChannel(const std::string& description, int32_t startPosition,
                                            double startAt, double end) {
  return fPlayer.RequestChannel(*this, description, startPosition, startAt, end);
}

void TPlayItem::DropChannel(TVivChannel& channel, const char* stopLog, double time, double stopAt) {
  if (channel.Playing) {
    if (stopLog)
      LogLine(std::string(stopLog) + channel.Description +
              (time >= 0 ? "   IntTime: " + Number(time) : std::string()));
    channel.Stop(stopAt);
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
  if (fSynced && !running) {
    // Music that follows the show stops when the show pauses, and so does
    // music handed to the device ahead of its start.
    double at = fPlayer.StopTime();
    for (auto& channel : fChannels) channel->Stop(at >= 0 ? at - fStart + fOffset : -1);
    fStarted = false;
  }
  if (fStarted) {
    Run(fSynced ? x - fStart + fOffset : fPlayer.Clock() - fStartClock + fOffset);
    return;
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
      if (previous && previous != this) {
        if (fSynced && previous->Synced())
          previous->HandOver(fStart);
        else
          previous->Finish(true);
      }
    }
  } else {
    // Before its start: the sounds are asked for already.
    Run(fOffset);
    if (running && fSynced) StartAhead(x);
  }
}

int64_t TPlaySequence::FrameOf(double a) {
  if (fSynced) return fPlayer.ShowTimeFrame(TimeLine(a));
  return fStarted ? fPlayer.ClockFrame(TimeLine(a)) : -1;
}

void TPlaySequence::StartChannel(TVivChannel& channel, double a) {
  if (!channel.Ready || channel.Playing ||
      a + TVivMusicPlayer::kStartLead + fPlayer.DeviceAhead() < channel.StartAt)
    return;
  // One that starts later than now joins the sound before it at its very frame;
  // one due already is heard from the run's first sound on, with the clock.
  bool ahead = channel.StartAt > a;
  double start = TimeLine(channel.StartAt);
  if (ahead) {
    channel.StartFrame = fPlayer.FrameJoining(start, fSynced);
    if (channel.StartFrame < 0) channel.StartFrame = FrameOf(channel.StartAt);
    if (channel.StartFrame < 0) return;
  } else {
    channel.StartFrame = fPlayer.StartFrameFor(FrameOf(channel.StartAt));
  }
  LogLine("Start Channel: " + channel.Description + "   IntTime: " + Number(a));
  channel.Start();
  fPlayer.NoteMainChannel(channel, TimeLine(channel.End), fSynced);
}

double TPlaySequence::TimeLine(double a) const {
  return (fSynced ? fStart : fStartClock) + a - fOffset;
}

void TPlaySequence::StartAhead(double x) {
  double a = x - fStart + fOffset;
  for (auto& channel : fChannels)
    if (channel->StartAt > a) StartChannel(*channel, a);
}

void TPlaySequence::Run(double a) {
  double began = SystemMs();
  size_t count = fList.Count();
  bool repeat = fList.Repeat();
  if (repeat) {
    if (count == 0 || fList.TotalLength() <= 0) return;
  } else if (a > fList.TotalLength()) {
    FinishAtEnds(a);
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
      StartChannel(channel, a);
      ++i;
      continue;
    }
    TRef<TVivChannel> done = std::move(fChannels[i]);
    fChannels.erase(fChannels.begin() + long(i));
    double releasing = SystemMs();
    // Where its sound ends, to the sample, even when the clock runs ahead of the device.
    DropChannel(*done, "Stop Channel: ", a, done->End);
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

void TPlaySequence::FinishAtEnds(double a) {
  if (fFinished) return;
  fFinished = true;
  LogLine("Finally sequence stop " + Number(fPlayer.Clock() - fStartClock));
  // The clock may run ahead of what the device has played (a loaded machine):
  // a sound still playing ends at its own end, never as soon as it can.
  for (auto& channel : fChannels) DropChannel(*channel, "Stop Channel: ", a, channel->End);
  fChannels.clear();
}

void TPlaySequence::EndAt(double time) {
  // Free-running music does not follow the show round a loop.
  if (fSynced) HandOver(time);
}

void TPlaySequence::HandOver(double time) {
  if (fFinished) return;
  fFinished = true;
  LogLine("Finally sequence stop " + Number(fPlayer.Clock() - fStartClock));
  double at = time - fStart + fOffset;
  for (auto& channel : fChannels) DropChannel(*channel, "Stop Channel: ", -1, at >= 0 ? at : -1);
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

void TPlayComment::Request(const std::string& description, int32_t startPosition, double startAt,
                           double end) {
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
    if (!running && fStopWhenPaused) fChannel->Stop(fPlayer.StopTime());
  } else if (running &&
             x + TVivMusicPlayer::kStartLead + fPlayer.DeviceAhead() >= fChannel->StartAt) {
    // One due later goes to the device now and starts at its very frame; a
    // stopped channel resumes where it stopped.
    bool ahead = fChannel->StartAt > x;
    int64_t due = fPlayer.ShowTimeFrame(fChannel->StartAt);
    fChannel->StartFrame = ahead ? due : fPlayer.StartFrameFor(due);
    if (ahead && fChannel->StartFrame < 0) return;
    fChannel->Start();
    fPlayer.SetCurrentComment(this);
  }
}

void TPlayComment::Finish(bool) {
  if (fFinished) return;
  fFinished = true;
  if (fChannel) DropChannel(*fChannel);
}

void TPlayComment::EndAt(double time) {
  if (fFinished) return;
  fFinished = true;
  if (fChannel) DropChannel(*fChannel, nullptr, -1, time);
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
