// The music player: a thread that plays the show's music and comments in step
// with the show and owns the show's clock. The engine reads the time from it,
// seeks it, runs and pauses it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "audio/channels/music_player_class.h"
#include "audio/music/viv_music_source.h"
#include "audio/player/music_loader.h"
#include "audio/player/play_items.h"
#include "base/viv_thread.h"

namespace viv {

class TVivSource;

class TVivMusicPlayer : public TVivThread {
 public:
  static constexpr int32_t kRunEvent = 10;
  static constexpr int32_t kPauseEvent = 11;
  static constexpr int32_t kSetTimeEvent = 12;
  // Sounds are asked for this far ahead of the clock (ms).
  static constexpr double kPreloadWindow = 5000;
  static constexpr double kNoLimit = 2147483647.0;
  // Sounds that start or end at a known time are handed to the device this far
  // ahead (ms), so that they start and end there to the sample.
  static constexpr double kScheduleLead = 150;

  // Reads the show's music, opens the sound device (none when it does not work)
  // and schedules from time 0, paused.
  explicit TVivMusicPlayer(TRef<TVivSource> source);

  // Starts this thread and the loader.
  void StartThreads();
  void SetRunning(bool running);
  // time >= 0 moves the music there (and pauses it); limit >= 0 replaces the limit.
  // Returns once the player has handled it.
  void SetTime(double limit, double time);
  void SetLimit(double limit) { SetTime(limit, -kNoLimit); }
  // Show time in ms, never beyond the limit.
  double GetTime();
  double LimitSeen() const { return fLimitSeen.load(); }
  bool IsReady() const { return fReady.load(); }
  // The running state in force (a SetRunning not handled yet has not changed it).
  bool IsRunning() const;
  float GetVolume() const;
  void SetVolume(float volume);
  bool HasAudio() const { return bool(fEngine); }

  // Used by the play items, on the player's thread.
  double Clock();
  // The device frames heard at a show time and at a clock reading, while
  // running; -1 when that is not known (no device, paused).
  int64_t ShowTimeFrame(double time);
  int64_t ClockFrame(double clock);
  // The show time at which sound stopped by this pass ends: the limit when the
  // pass stops at it, else -1 (as soon as it can).
  double StopTime() const { return fStopTime; }
  // Main music that starts where other main music on the same time line ends
  // joins it at the frame where its sound ends, whatever the clock says; the
  // sequences note each channel they start here. `end` is on the show's time
  // line for synced music, on the clock's for free-running music.
  void NoteMainChannel(TVivChannel& channel, double end, bool synced);
  // The frame where the noted channel's sound ends, when it ends at `start` on
  // that time line; else -1.
  int64_t FrameJoining(double start, bool synced);
  int32_t NextItemId();
  TRef<TVivChannel> RequestChannel(TPlayItem& item, const std::string& description,
                                   int32_t startPosition, double startAt, double end);
  void ReleaseChannel(TVivChannel& channel);
  TChannelOperator& StartQueue() { return fStartQueue; }
  const TVivMusicSource& MusicSource() const { return *fMusic; }
  TPlaySequence* CurrentSequence() const { return fCurrentSequence; }
  void SetCurrentSequence(TPlaySequence* sequence) { fCurrentSequence = sequence; }
  TPlayComment* CurrentComment() const { return fCurrentComment; }
  void SetCurrentComment(TPlayComment* comment) { fCurrentComment = comment; }

 protected:
  void Cleanup() override;
  void HandleMessage(int32_t code, TRefObject* data) override;
  void LoopBody() override;

 private:
  void Schedule(bool initial, double from, double to);
  void ScheduleMainMusic(bool initial, double from, double to);
  void ScheduleComments(bool initial, double from, double to);
  void ChangeRunning(bool running);
  // A synced sequence or a comment sounds, and a pause stops it.
  bool SoundStopsOnPause() const;
  void SetTimeNow(const TTimeData& data);
  void ChannelReturned(TVivChannel& channel);
  void StartQueuedChannels();
  void FreeFinishedItems();
  template <class T, class... Args>
  T& AddItem(Args&&... args);

  TRef<TVivSource> fSource;
  TRef<TVivMusicSource> fMusic;
  TRef<TMusicPlayerClass> fEngine;
  TRef<TMusicLoader> fLoader;
  TChannelOperator fStartQueue;
  std::vector<TRef<TPlayItem>> fItems;
  TPlaySequence* fCurrentSequence = nullptr;
  TPlayComment* fCurrentComment = nullptr;
  int32_t fItemCounter = 0;
  double fStopTime = -1;
  TRef<TVivChannel> fMainChannel;
  double fMainEnd = 0;
  bool fMainSynced = false;

  std::atomic<bool> fRequestedRunning{false};
  mutable std::mutex fLock;  // the running flag and the time value
  bool fRunning = false;
  double fTimeValue = 0;
  double fHorizon = 0;
  std::atomic<bool> fReady{false};
  std::atomic<double> fLimit{kNoLimit};
  std::atomic<double> fLimitSeen{kNoLimit};
};

}  // namespace viv
