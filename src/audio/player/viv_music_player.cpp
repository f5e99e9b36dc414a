#include "audio/player/viv_music_player.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "audio/output/play_counter.h"
#include "base/exceptions.h"
#include "base/log.h"
#include "show/viv_source.h"

namespace viv {

namespace {
constexpr auto LoopPause = std::chrono::milliseconds(5);
constexpr double LoopPauseMs = 5;
// Stopped with no run or pause on its way, only a message (a run, a new time,
// a channel from the loader) changes anything: the loop sleeps until one comes.
constexpr auto StoppedPause = std::chrono::seconds(1);
constexpr auto ShutdownPause = std::chrono::milliseconds(15);
// Loop steps that take this long are logged.
constexpr double SlowStepMs = 2;
constexpr int32_t StartFadeMs = 10;
// How long a run waits for a device that has not been heard yet (ms).
constexpr double RunWaitMs = 500;
// The most the device is taken to run ahead of the clock (ms).
constexpr double MaxDeviceAheadMs = 1000;
// Show repetitions scheduled in one pass at most (a show of a few ms must not
// make thousands of sequences).
constexpr int64_t MaxLoopsPerSchedule = 100;

std::string Number(double value) { return std::to_string(int64_t(std::llround(value))); }
}  // namespace

TVivMusicPlayer::TVivMusicPlayer(TRef<TVivSource> source) : fSource(std::move(source)) {
  VIV_ASSERT(fSource, "No VivSource for VivMusicPlayer");
  fMusic = MakeRef<TVivMusicSource>(fSource);
  TRef<TMusicPlayerClass> engine = CreateMusicPlayer();
  if (engine->DeviceOK()) fEngine = std::move(engine);
  fLoader = MakeRef<TMusicLoader>(TRef<TFileAccessor>(&fSource->Accessor()), Events(), fEngine);
  AddItem<TPlaySequence>(0, fMusic->PlayList(), fMusic->SyncMode(), 0.0, 0.0);
  fHorizon = kPreloadWindow;
  Schedule(true, 0, kPreloadWindow);
}

template <class T, class... Args>
T& TVivMusicPlayer::AddItem(int64_t round, Args&&... args) {
  auto item = MakeRef<T>(*this, std::forward<Args>(args)...);
  item->SetRound(round);
  T& result = *item;
  fItems.push_back(std::move(item));
  return result;
}

void TVivMusicPlayer::StartThreads() {
  Start();
  fLoader->Start();
}

void TVivMusicPlayer::Cleanup() {
  StopAndWait();
  try {
    fLoader->StopAndWait();
  } catch (const std::exception&) {
  }
  try {
    // Items hand their channels back; the loader's queue is closed, so the
    // channels go here.
    while (!fItems.empty()) fItems.pop_back();
    fStartQueue.Take();
    fMainChannel.Reset();
    fRunChannel.Reset();
  } catch (const std::exception&) {
  }
  std::this_thread::sleep_for(ShutdownPause);
  fEngine.Reset();
  std::this_thread::sleep_for(ShutdownPause);
  fLoader.Reset();
  TVivThread::Cleanup();
}

double TVivMusicPlayer::Clock() { return fEngine ? fEngine->GetEngineTime() : SystemMs(); }

int64_t TVivMusicPlayer::ClockFrame(double clock) {
  return fEngine ? fEngine->DeviceFrameAt(clock) : -1;
}

int64_t TVivMusicPlayer::ShowTimeFrame(double time) {
  double clockOfZero;
  {
    std::lock_guard lock(fLock);
    if (!fRunning) return -1;
    clockOfZero = fTimeValue;
  }
  return ClockFrame(clockOfZero + time);
}

void TVivMusicPlayer::NoteMainChannel(TVivChannel& channel, double end, bool synced) {
  fMainChannel = TRef<TVivChannel>(&channel);
  fMainEnd = end;
  fMainSynced = synced;
}

int64_t TVivMusicPlayer::FrameJoining(double start, bool synced) {
  // Within a ms: times on one time line computed from the same numbers.
  constexpr double SameTimeMs = 1;
  TVivChannel* before = fMainChannel.Get();
  if (!before || !before->AudioChannel || fMainSynced != synced ||
      std::abs(fMainEnd - start) > SameTimeMs)
    return -1;
  return before->AudioChannel->FrameOfPosition(before->StartPosition + before->End -
                                               before->StartAt);
}

int32_t TVivMusicPlayer::NextItemId() {
  int32_t id = fItemCounter;
  fItemCounter = fItemCounter == INT32_MAX ? 0 : fItemCounter + 1;
  return id;
}

void TVivMusicPlayer::SetRunning(bool running) {
  if (fRequestedRunning.exchange(running) == running) return;
  Events().Post(running ? kRunEvent : kPauseEvent);
}

void TVivMusicPlayer::SetTime(double limit, double time, double loop) {
  if (time >= 0) fRequestedRunning.store(false);
  fReady.store(false);
  if (limit >= 0) {
    fLimitSeen.store(limit);
    fLoopSeen.store(loop);
  }
  Events().Send(kSetTimeEvent, MakeRef<TTimeData>(time, limit, loop));
}

double TVivMusicPlayer::GetTime(double* rounds) {
  double clock = Clock();
  std::lock_guard lock(fLock);
  double time = ShowTimeLocked(TimeLineLocked(clock), rounds);
  return std::min(time, fLimit.load());
}

double TVivMusicPlayer::TimeLineLocked(double clock) const {
  // A run's time line stands where it started until its first sound is heard.
  if (!fRunning) return fTimeValue;
  return fRunHeld ? fRunFrom : std::max(clock - fTimeValue, fRunFrom);
}

double TVivMusicPlayer::ShowTimeLocked(double timeLine, double* rounds) const {
  int64_t count = fRounds;
  if (fLoop > 0) {
    // Past the current round's end the show has gone back already, whether
    // the player's thread has seen it yet or not.
    double end = fLimit.load() + double(count) * fLoop;
    if (timeLine >= end) count += int64_t(std::floor((timeLine - end) / fLoop)) + 1;
  }
  double shift = double(count) * fLoop;
  if (rounds) *rounds = shift;
  return timeLine - shift;
}

float TVivMusicPlayer::GetVolume() const { return fEngine ? fEngine->GetEngineVolume() : 0.0f; }

void TVivMusicPlayer::SetVolume(float volume) {
  if (fEngine) fEngine->SetEngineVolume(volume);
}

TRef<TVivChannel> TVivMusicPlayer::RequestChannel(TPlayItem& item, const std::string& description,
                                                  int32_t startPosition, double startAt,
                                                  double end) {
  auto channel =
      MakeRef<TVivChannel>(fStartQueue, item.Id(), description, startPosition, startAt, end);
  fLoader->Events().Post(TMusicLoader::kCreateChannel, MakeRef<TChannelContainer>(channel));
  return channel;
}

void TVivMusicPlayer::ReleaseChannel(TVivChannel& channel) {
  fLoader->Events().Post(TMusicLoader::kReleaseChannel,
                         MakeRef<TChannelContainer>(TRef<TVivChannel>(&channel)));
}

void TVivMusicPlayer::HandleMessage(int32_t code, TRefObject* data) {
  switch (code) {
    case TMusicLoader::kChannelDone:
      ChannelReturned(*static_cast<TChannelContainer*>(data)->Channel);
      break;
    case kRunEvent:
      fPauseWanted = false;
      fRunWanted = true;
      break;
    case kPauseEvent:
      fRunWanted = false;
      fPauseWanted = true;
      break;
    case kSetTimeEvent: SetTimeNow(*static_cast<TTimeData*>(data)); break;
    default: VIV_FAIL("Unknown EventID");
  }
}

bool TVivMusicPlayer::IsRunning() const {
  std::lock_guard lock(fLock);
  return fRunning;
}

bool TVivMusicPlayer::SoundStopsOnPause() const {
  if (fCurrentSequence && fCurrentSequence->Synced() && fCurrentSequence->Started())
    for (const auto& channel : fCurrentSequence->Channels())
      if (channel->Playing && channel->AudioChannel) return true;
  const TVivChannel* comment = fCurrentComment ? fCurrentComment->Channel() : nullptr;
  return comment && comment->Playing && comment->AudioChannel;
}

void TVivMusicPlayer::Run() {
  double clock = Clock();
  // Sound started now is heard a little later: it is set to start then, and
  // the music time starts with it, never ahead of what is heard.
  double lead = fEngine ? fEngine->StartLeadMs() : 0;
  int64_t frame = fEngine ? ClockFrame(clock + lead) : -1;
  if (fEngine && frame < 0) {
    // The device has not been heard yet (it has only just opened): the music
    // waits for it rather than run ahead of it, for a while at most.
    double now = SystemMs();
    if (fRunWaitBegan < 0) fRunWaitBegan = now;
    if (now - fRunWaitBegan < RunWaitMs) return;
    lead = 0;
  }
  fRunWanted = false;
  fRunWaitBegan = -1;
  {
    std::lock_guard lock(fLock);
    if (fRunning) return;
    // Paused the value is the music time, running the clock reading of time 0.
    fRunFrom = fTimeValue;
    fTimeValue = clock + lead - fTimeValue;
    fRunning = true;
    fRunHeld = frame >= 0;
  }
  fRunStartFrame = frame;
  fFollowingRun = frame >= 0;
  fRunChannel.Reset();
  fRunHeldSince = SystemMs();
}

void TVivMusicPlayer::FollowRunSound() {
  if (!fFollowingRun) return;
  // A sound set to start on the run's frame may still be heard later (a
  // buffer's thread slow to start): the music time runs from the frame it was
  // heard at, never ahead of it. Without such a sound it runs as set.
  double heardAt = -1;
  if (fRunChannel) {
    int64_t heard = fRunChannel->AudioChannel ? fRunChannel->AudioChannel->HeardFrame() : -1;
    // One stopped meanwhile (the sequence it belonged to made way) is heard no more.
    bool waiting = fRunChannel->Playing && SystemMs() - fRunHeldSince < RunWaitMs;
    if (heard < 0 && waiting) return;
    if (heard >= 0) heardAt = fEngine->TimeAtFrame(heard);
  }
  fFollowingRun = false;
  fRunChannel.Reset();
  std::lock_guard lock(fLock);
  if (!fRunning || !fRunHeld) return;
  if (heardAt >= 0) fTimeValue = std::max(fTimeValue, heardAt - fRunFrom);
  fRunHeld = false;
}

double TVivMusicPlayer::MixedAhead(double timeLine) {
  double mixed = fEngine ? fEngine->MixedTime() : -1;
  if (mixed < 0) return 0;
  std::lock_guard lock(fLock);
  if (!fRunning || fRunHeld) return 0;
  return std::clamp(mixed - fTimeValue - timeLine, 0.0, MaxDeviceAheadMs);
}

double TVivMusicPlayer::StoppedSoundEnd() const {
  // Where the sound stopped by the pause ends, on the items' time line: the
  // main music's if it follows the show, else the comment's.
  if (fCurrentSequence && fCurrentSequence->Synced())
    for (const auto& channel : fCurrentSequence->Channels())
      if (channel->Stopped && channel->AudioChannel)
        return fCurrentSequence->TimeOfSound(*channel, channel->AudioChannel->GetPosition());
  const TVivChannel* comment = fCurrentComment ? fCurrentComment->Channel() : nullptr;
  if (comment && comment->Stopped && comment->AudioChannel)
    return comment->StartAt + comment->AudioChannel->GetPosition() - comment->StartPosition;
  return -1;
}

void TVivMusicPlayer::FinishPause(double stopLead) {
  fPauseWanted = false;
  double place = StoppedSoundEnd();
  double clock = Clock();
  fFollowingRun = false;
  fRunChannel.Reset();
  std::lock_guard lock(fLock);
  if (!fRunning) return;
  double timeLine = fRunHeld ? fRunFrom : clock - fTimeValue;
  fRunHeld = false;
  // The music time stops where the stopped sound ends, the place it resumes
  // from. Without such a sound: a little beyond what is heard now, where sound
  // stopped by the pause would end; before the run's first sound was heard,
  // where the run began.
  if (place < 0) place = timeLine < fRunFrom ? fRunFrom : timeLine + stopLead;
  fTimeValue = place;
  fRunning = false;
  fRunStartFrame = -1;
}

void TVivMusicPlayer::SetTimeNow(const TTimeData& data) {
  LogLine("Set Time " + Number(data.NewTime));
  if (data.NewLimit >= 0) {
    std::lock_guard lock(fLock);
    fLimit.store(data.NewLimit);
    double loop = data.NewLoop >= kMinLoopMs && data.NewLimit < kNoLimit ? data.NewLoop : 0;
    if (loop != fLoop) fNextRoundMade = false;
    fLoop = loop;
  }
  if (data.NewTime < 0) return;
  {
    std::lock_guard lock(fLock);
    fRunning = false;
    fTimeValue = data.NewTime;
    fRunFrom = data.NewTime;
    fRunHeld = false;
    fRounds = 0;
  }
  fFollowingRun = false;
  fRunChannel.Reset();
  fRunStartFrame = -1;
  fRunWanted = fPauseWanted = false;
  fRunWaitBegan = -1;
  fNextRoundMade = false;
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->Finish(false);
  // Music from the new time starts afresh, joining nothing that played before.
  fMainChannel.Reset();
  fHorizon = data.NewTime + kPreloadWindow;
  // What lies beyond a loop is never heard: the show goes back there.
  if (fLoop > 0) fHorizon = std::min(fHorizon, std::nextafter(fLimit.load(), 0.0));
  Schedule(true, data.NewTime, fHorizon);
}

void TVivMusicPlayer::ChannelReturned(TVivChannel& channel) {
  LogLine("Receive Channel: " + channel.Description);
  channel.AudioChannel = std::move(channel.Loaded);
  if (channel.AudioChannel) channel.End = std::min(channel.End, channel.SoundEnd);
  int32_t owner = channel.Owner.load();
  if (owner == TVivChannel::kCancelled) return;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i]->Id() == owner) {
      fItems[i]->ChannelArrived(channel);
      return;
    }
  }
}

void TVivMusicPlayer::Schedule(bool initial, double from, double to, int64_t round) {
  if (!fMusic->MusicEnabled()) return;
  if (fMusic->SyncMode()) ScheduleMainMusic(initial, from, to, round);
  ScheduleComments(initial, from, to, round);
}

void TVivMusicPlayer::ScheduleMainMusic(bool initial, double from, double to, int64_t round) {
  double shift = double(round) * fLoop;
  double duration = fMusic->ShowDuration();
  if (duration <= 0) return;
  int64_t first = int64_t(std::trunc(std::min(from / duration, 1e15))) + (initial ? 0 : 1);
  int64_t last = fSource->Timeline().RepeatMode() == TRepeatMode::Repeat
                     ? int64_t(std::trunc(std::min(to / duration, 1e15)))
                     : 0;
  last = std::min(last, first + MaxLoopsPerSchedule);
  for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) {
    double loopStart = double(i) * duration;
    if (from < loopStart)
      AddItem<TPlaySequence>(round, fMusic->PlayList(), true, loopStart + shift, 0.0);
    else
      AddItem<TPlaySequence>(round, fMusic->PlayList(), true, from + shift, from - loopStart);
  }
}

void TVivMusicPlayer::ScheduleComments(bool initial, double from, double to, int64_t round) {
  int64_t count = int64_t(fMusic->SlideInfoCount());
  if (count == 0) return;
  double shift = double(round) * fLoop;
  const TSlideTimeline& timeline = fSource->Timeline();
  double duration = fMusic->ShowDuration();
  int64_t atFrom = std::max<int64_t>(timeline.FindSlideAtTime(from), 0);
  int64_t first = initial ? std::max<int64_t>(atFrom - count, 0) : atFrom + 1;
  int64_t last = std::max<int64_t>(timeline.FindSlideAtTime(to), 0);
  for (int64_t k = first; k <= last; ++k) {
    const TSlideMusicInfo& info = fMusic->SlideInfo(size_t(k % count));
    if (info.CommentDescription.empty()) continue;
    double start = info.Timing.StartTime + double(k / count) * duration;
    LogLine("New Comment begin " + info.CommentDescription);
    double off = 0;
    if (from > start) {
      off = from - start;
      start = from;
    }
    if (off >= info.CommentDuration) continue;
    LogLine("~~~~~~~~~~~~~~~~~~~~~~~New Comment params " + Number(start) + " " + Number(off));
    AddItem<TPlayComment>(round).Request(info.CommentDescription, int32_t(std::llround(off)),
                                         start + shift, start + info.CommentDuration - off + shift);
  }
}

void TVivMusicPlayer::GoRound(bool running, double timeLine) {
  double limit = fLimit.load();
  double end = limit + double(fRounds) * fLoop;
  if (timeLine >= end) {
    // The show has gone back: the round made ahead sounds now. A player that
    // fell a whole round behind makes this one afresh.
    int64_t passed = int64_t(std::floor((timeLine - end) / fLoop)) + 1;
    bool made = fNextRoundMade && passed == 1;
    {
      std::lock_guard lock(fLock);
      fRounds += passed;
    }
    fNextRoundMade = false;
    double show = timeLine - double(fRounds) * fLoop;
    if (made) {
      fHorizon = fNextHorizon;
    } else {
      fHorizon = std::min(show + kPreloadWindow, std::nextafter(limit, 0.0));
      Schedule(true, show, fHorizon, fRounds);
    }
  }
  double show = timeLine - double(fRounds) * fLoop;
  if (!fNextRoundMade && show + kPreloadWindow >= limit) {
    fNextRoundMade = true;
    double from = limit - fLoop;
    fNextHorizon = std::min(from + kPreloadWindow, std::nextafter(limit, 0.0));
    Schedule(true, from, fNextHorizon, fRounds + 1);
  }
  // Items of rounds gone by end on their round's last sample; those of the
  // current round are told so ahead, so that they end there to the sample.
  bool ending = running && show + kScheduleLead + fDeviceAhead >= limit;
  for (size_t i = 0; i < fItems.size(); ++i) {
    TPlayItem& item = *fItems[i];
    if (item.Finished() || item.Round() > fRounds || (item.Round() == fRounds && !ending)) continue;
    item.EndAt(limit + double(item.Round()) * fLoop);
  }
}

void TVivMusicPlayer::LoopBody() {
  double passBegan = SystemMs();
  Events().Process();
  if (fRunWanted) Run();
  double clock = Clock();
  double d;
  bool running;
  {
    std::lock_guard lock(fLock);
    running = fRunning;
    d = TimeLineLocked(clock);
  }
  // A pause stops the sound in this pass; the music time stops once it knows
  // where that sound ends.
  bool pausing = fPauseWanted && running;
  if (!running) fPauseWanted = false;
  double stopLead = pausing && fEngine && SoundStopsOnPause() ? fEngine->StopLeadMs() : 0;
  running = running && !pausing;
  fDeviceAhead = running ? MixedAhead(d) : 0;
  double limit = fLimit.load();
  // The items' time line: at a loop it goes on through the rounds, else it ends
  // at the limit.
  bool looping = fLoop > 0 && limit < kNoLimit;
  if (looping)
    GoRound(running, d);
  else if (d >= limit - 1)
    d = limit - 1;
  if (running) {
    double began = SystemMs();
    double shift = double(fRounds) * fLoop;
    double to = d - shift + kPreloadWindow;
    // A round's items reach up to its end; the next round's are made apart.
    if (looping) to = std::min(to, std::nextafter(limit, 0.0));
    Schedule(false, fHorizon, to, fRounds);
    fHorizon = to;
    double took = SystemMs() - began;
    if (took >= SlowStepMs) LogLine("+++++++++++++++++++ Main Synch Time " + Number(took));
  }
  // Sound that follows the show ends at the limit (a pause barrier, the show's
  // end): stopped a little before it, it ends at the limit's very sample
  // instead of letting what follows be heard until the engine pauses the player.
  bool sounding = running && !(!looping && limit < kNoLimit && fEngine &&
                               d + fDeviceAhead >= limit - fEngine->StopLeadMs() - LoopPauseMs / 2);
  fStopTime = running && !sounding ? limit : -1;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i]->Finished()) fItems[i]->Update(sounding, d);
  fStopTime = -1;
  if (pausing) FinishPause(stopLead);
  double total = SystemMs() - passBegan;
  if (total >= SlowStepMs) LogLine("+++++++++++++++++++ Total Synch Time " + Number(total));
  StartQueuedChannels();
  FollowRunSound();
  FreeFinishedItems();
  bool stopped = !IsRunning() && !fRunWanted && !fPauseWanted &&
                 std::none_of(fItems.begin(), fItems.end(), [](const TRef<TPlayItem>& item) {
                   return item->SoundsWhileStopped();
                 });
  Pause(stopped ? StoppedPause : LoopPause);
}

void TVivMusicPlayer::StartQueuedChannels() {
  for (auto& channel : fStartQueue.Take()) {
    if (!channel->AudioChannel) continue;
    double began = SystemMs();
    // The first one set to start with the run is the sound its time follows.
    if (fFollowingRun && !fRunChannel && channel->StartFrame == fRunStartFrame)
      fRunChannel = channel;
    channel->AudioChannel->PlayAt(StartFadeMs, channel->StartFrame);
    channel->StartFrame = -1;
    channel->Stopped = false;
    LogLine("+++++++++++++++++++ Play Channel " + channel->Description + " Time " +
            Number(SystemMs() - began));
  }
}

void TVivMusicPlayer::FreeFinishedItems() {
  double began = SystemMs();
  bool running;
  {
    std::lock_guard lock(fLock);
    running = fRunning;
  }
  std::vector<TRef<TPlayItem>> finished;
  for (size_t i = 0; i < fItems.size();) {
    if (fItems[i]->Finished()) {
      finished.push_back(std::move(fItems[i]));
      fItems.erase(fItems.begin() + long(i));
    } else {
      ++i;
    }
  }
  finished.clear();
  bool allReady = std::all_of(fItems.begin(), fItems.end(),
                              [](const TRef<TPlayItem>& item) { return item->Ready(); });
  fReady.store(allReady || running);
  double took = SystemMs() - began;
  if (took >= SlowStepMs) LogLine("+++++++++++++++++++ Total Free and Pack Time " + Number(took));
}

}  // namespace viv
