// The music player: a thread that plays the show's music and comments in step
// with the show and owns the show's clock. The engine reads the time from it,
// seeks it, runs and pauses it.
#pragma once

#include <algorithm>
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
  // Sounds that end at a known time are told so this far ahead (ms), so that
  // they end there to the sample.
  static constexpr double kScheduleLead = 150;
  // Sounds that start at a known time are handed to the device this far ahead
  // (ms): set to start on their frame they wait for it, so a player thread held
  // up on a loaded machine for less than this still starts them there.
  static constexpr double kStartLead = 500;
  // Loops shorter than this (ms) are not gone round by the music itself: its
  // rounds would follow each other faster than they can be handed over.
  static constexpr double kMinLoopMs = 300;

  // Reads the show's music, opens the sound device (none when it does not work)
  // and schedules from time 0, paused.
  explicit TVivMusicPlayer(TRef<TVivSource> source);

  // Starts this thread and the loader.
  void StartThreads();
  void SetRunning(bool running);
  // time >= 0 moves the music there (and pauses it); limit >= 0 replaces the
  // limit, and loop (at least kMinLoopMs, else 0) says that the show goes back
  // by that much at the limit instead of stopping there: the music then goes
  // round by itself, each round joined to the last on its sample. Returns once
  // the player has handled it.
  void SetTime(double limit, double time, double loop = 0);
  void SetLimit(double limit, double loop = 0) { SetTime(limit, -kNoLimit, loop); }
  // Show time in ms, never beyond the limit. rounds: how far the show has gone
  // back at a loop since the last move (ms, a whole number of loops).
  double GetTime(double* rounds = nullptr);
  double LimitSeen() const { return fLimitSeen.load(); }
  double LoopSeen() const { return fLoopSeen.load(); }
  bool IsReady() const { return fReady.load(); }
  // The running state in force (a SetRunning not handled yet has not changed it).
  bool IsRunning() const;
  float GetVolume() const;
  void SetVolume(float volume);
  bool HasAudio() const { return bool(fEngine); }

  // Used by the play items, on the player's thread.
  double Clock();
  // The device frames heard at a time of the items' time line (the show's,
  // with the loops gone round added) and at a clock reading, while running; -1
  // when that is not known (no device, paused).
  int64_t ShowTimeFrame(double time);
  int64_t ClockFrame(double clock);
  // How far the device has mixed ahead of the clock (ms, 0 when not): on a
  // loaded machine the clock may follow it from behind, and what is handed to
  // the device ahead of a time must be so ahead of the device's time.
  double DeviceAhead() const { return fDeviceAhead; }
  // The device frame at which the sound of the current run begins: a channel
  // due at or before the time the run started from is heard from there, with
  // the clock. -1 when not known.
  int64_t RunStartFrame() const { return fRunStartFrame; }
  // A channel due at device frame `due` (-1: at once) is heard no earlier than
  // the run's start.
  int64_t StartFrameFor(int64_t due) const { return std::max(due, fRunStartFrame); }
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
  // Items of loop round `round` for show times from..to: on the items' time
  // line that many loops later.
  void Schedule(bool initial, double from, double to, int64_t round = 0);
  void ScheduleMainMusic(bool initial, double from, double to, int64_t round);
  void ScheduleComments(bool initial, double from, double to, int64_t round);
  // The loop: the next round's items made ahead, the current round's ended on
  // its last sample; and the items' time line read now.
  void GoRound(bool running, double timeLine);
  // Under fLock: the items' time line at a clock reading, and the show time at
  // a point of it.
  double TimeLineLocked(double clock) const;
  double ShowTimeLocked(double timeLine, double* rounds) const;
  // Runs from the paused music time, once the device frame its sound starts
  // on is known.
  void Run();
  // Once the run's first sound is heard, the music time runs from there.
  void FollowRunSound();
  // How far the items' time line at what the device has mixed lies beyond timeLine.
  double MixedAhead(double timeLine);
  // After the pass that stopped the sound: the music time stops where it ends.
  void FinishPause(double stopLead);
  double StoppedSoundEnd() const;
  // A synced sequence or a comment sounds, and a pause stops it.
  bool SoundStopsOnPause() const;
  void SetTimeNow(const TTimeData& data);
  void ChannelReturned(TVivChannel& channel);
  void StartQueuedChannels();
  void FreeFinishedItems();
  template <class T, class... Args>
  T& AddItem(int64_t round, Args&&... args);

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
  double fDeviceAhead = 0;
  TRef<TVivChannel> fMainChannel;
  double fMainEnd = 0;
  bool fMainSynced = false;

  std::atomic<bool> fRequestedRunning{false};
  mutable std::mutex fLock;  // the running flag, the time value and the loop
  bool fRunning = false;
  // Paused: the items' time line; running: the clock reading of its time 0.
  double fTimeValue = 0;
  // Running: where the items' time line started from; it stands there until
  // the run's first sound is heard (held: until that is known).
  double fRunFrom = 0;
  bool fRunHeld = false;
  // The loop at the limit (0: none), and the rounds gone so far since the last
  // move: the items' time line is the show time plus fRounds loops.
  double fLoop = 0;
  int64_t fRounds = 0;
  // Player thread: the next round's items are made; the current round's end was
  // handed to its items.
  bool fNextRoundMade = false;
  bool fRoundEnded = false;
  double fNextHorizon = 0;
  int64_t fRunStartFrame = -1;
  // Player thread: a run or a pause asked for and not yet in force.
  bool fRunWanted = false;
  // Player thread: the run's first sound, which the time follows, and since
  // when it is waited for.
  bool fFollowingRun = false;
  TRef<TVivChannel> fRunChannel;
  double fRunHeldSince = 0;
  bool fPauseWanted = false;
  double fRunWaitBegan = -1;
  double fHorizon = 0;
  std::atomic<bool> fReady{false};
  std::atomic<double> fLimit{kNoLimit};
  std::atomic<double> fLimitSeen{kNoLimit};
  std::atomic<double> fLoopSeen{0};
};

}  // namespace viv
