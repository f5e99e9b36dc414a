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
constexpr auto ShutdownPause = std::chrono::milliseconds(15);
// Loop steps that take this long are logged.
constexpr double SlowStepMs = 2;
constexpr int32_t StartFadeMs = 10;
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
  AddItem<TPlaySequence>(fMusic->PlayList(), fMusic->SyncMode(), 0.0, 0.0);
  fHorizon = kPreloadWindow;
  Schedule(true, 0, kPreloadWindow);
}

template <class T, class... Args>
T& TVivMusicPlayer::AddItem(Args&&... args) {
  auto item = MakeRef<T>(*this, std::forward<Args>(args)...);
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

void TVivMusicPlayer::SetTime(double limit, double time) {
  if (time >= 0) fRequestedRunning.store(false);
  fReady.store(false);
  if (limit >= 0) fLimitSeen.store(limit);
  Events().Send(kSetTimeEvent, MakeRef<TTimeData>(time, limit));
}

double TVivMusicPlayer::GetTime() {
  double clock = Clock();
  std::lock_guard lock(fLock);
  double time = fRunning ? clock - fTimeValue : fTimeValue;
  return std::min(time, fLimit.load());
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
      ChangeRunning(true);
      break;
    case kPauseEvent:
      ChangeRunning(false);
      break;
    case kSetTimeEvent:
      SetTimeNow(*static_cast<TTimeData*>(data));
      break;
    default:
      VIV_FAIL("Unknown EventID");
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

void TVivMusicPlayer::ChangeRunning(bool running) {
  double clock = Clock();
  // Sound stopped by the pause plays on up to its fade, a little beyond what is
  // heard now; the music time stops there too, where that sound resumes.
  double lead = !running && fEngine && SoundStopsOnPause() ? fEngine->StopLeadMs() : 0;
  std::lock_guard lock(fLock);
  if (fRunning == running) return;
  // Paused the value is the music time, running the clock reading of time 0.
  fTimeValue = clock - fTimeValue + lead;
  fRunning = running;
}

void TVivMusicPlayer::SetTimeNow(const TTimeData& data) {
  LogLine("Set Time " + Number(data.NewTime));
  if (data.NewLimit >= 0) fLimit.store(data.NewLimit);
  if (data.NewTime < 0) return;
  {
    std::lock_guard lock(fLock);
    fRunning = false;
    fTimeValue = data.NewTime;
  }
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->Finish(false);
  // Music from the new time starts afresh, joining nothing that played before.
  fMainChannel.Reset();
  fHorizon = data.NewTime + kPreloadWindow;
  Schedule(true, data.NewTime, data.NewTime + kPreloadWindow);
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

void TVivMusicPlayer::Schedule(bool initial, double from, double to) {
  if (!fMusic->MusicEnabled()) return;
  if (fMusic->SyncMode()) ScheduleMainMusic(initial, from, to);
  ScheduleComments(initial, from, to);
}

void TVivMusicPlayer::ScheduleMainMusic(bool initial, double from, double to) {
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
      AddItem<TPlaySequence>(fMusic->PlayList(), true, loopStart, 0.0);
    else
      AddItem<TPlaySequence>(fMusic->PlayList(), true, from, from - loopStart);
  }
}

void TVivMusicPlayer::ScheduleComments(bool initial, double from, double to) {
  int64_t count = int64_t(fMusic->SlideInfoCount());
  if (count == 0) return;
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
    AddItem<TPlayComment>().Request(info.CommentDescription, int32_t(std::llround(off)), start,
                                    start + info.CommentDuration - off);
  }
}

void TVivMusicPlayer::LoopBody() {
  double passBegan = SystemMs();
  Events().Process();
  double d = GetTime();
  double limit = fLimit.load();
  if (d >= limit - 1) d = limit - 1;
  bool running;
  {
    std::lock_guard lock(fLock);
    running = fRunning;
  }
  if (running) {
    double began = SystemMs();
    Schedule(false, fHorizon, d + kPreloadWindow);
    fHorizon = d + kPreloadWindow;
    double took = SystemMs() - began;
    if (took >= SlowStepMs) LogLine("+++++++++++++++++++ Main Synch Time " + Number(took));
  }
  // Sound that follows the show ends at the limit (a pause barrier, the show's
  // end): stopped a little before it, it ends at the limit's very sample
  // instead of letting what follows be heard until the engine pauses the player.
  bool sounding = running && !(limit < kNoLimit && fEngine &&
                               d >= limit - fEngine->StopLeadMs() - LoopPauseMs / 2);
  fStopTime = running && !sounding ? limit : -1;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i]->Finished()) fItems[i]->Update(sounding, d);
  fStopTime = -1;
  double total = SystemMs() - passBegan;
  if (total >= SlowStepMs) LogLine("+++++++++++++++++++ Total Synch Time " + Number(total));
  StartQueuedChannels();
  FreeFinishedItems();
  Pause(LoopPause);
}

void TVivMusicPlayer::StartQueuedChannels() {
  for (auto& channel : fStartQueue.Take()) {
    if (!channel->AudioChannel) continue;
    double began = SystemMs();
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
