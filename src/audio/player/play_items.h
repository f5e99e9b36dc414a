// What the music player plays: the main play list as sequences and the slides'
// sound comments, each asking the loader for its channels ahead of time.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/music/play_list.h"
#include "audio/player/viv_channel.h"
#include "base/ref_object.h"

namespace viv {

class TVivMusicPlayer;

class TPlayItem : public TRefObject {
 public:
  explicit TPlayItem(TVivMusicPlayer& player);

  virtual void Finish(bool forced) = 0;
  virtual void ChannelArrived(TVivChannel& channel) = 0;
  virtual void Update(bool running, double time) = 0;
  // The show goes back at a loop at `time`: what follows the show ends its
  // sound on that very sample, and the item is done.
  virtual void EndAt(double time) = 0;
  // Sounds on the clock while the player is stopped (music that does not
  // follow the show), so that the player's passes must go on.
  virtual bool SoundsWhileStopped() const { return false; }

  int32_t Id() const { return fId; }
  // The loop round the item sounds in (0 after a move).
  int64_t Round() const { return fRound; }
  void SetRound(int64_t round) { fRound = round; }
  bool Ready() const { return fReady; }
  bool Finished() const { return fFinished; }

 protected:
  // Asks the loader for a channel of this item.
  TRef<TVivChannel> RequestChannel(const std::string& description, int32_t startPosition,
                                   double startAt, double end);
  // Stops a playing channel or cancels a waiting one, and hands it back to the
  // loader; a playing one ends where the owner's time line reaches stopAt, when
  // that is given, else as soon as it can.
  void DropChannel(TVivChannel& channel, const char* stopLog = nullptr, double time = -1,
                   double stopAt = -1);

  TVivMusicPlayer& fPlayer;
  int32_t fId;
  int64_t fRound = 0;
  bool fReady = false;
  bool fFinished = false;
};

class TPlaySequence final : public TPlayItem {
 public:
  // A sequence of the play list sounding from start (on the show's time line) at
  // offset inside the list.
  TPlaySequence(TVivMusicPlayer& player, const TPlayList& list, bool synced, double start,
                double offset);

  void Finish(bool forced) override;
  void ChannelArrived(TVivChannel& channel) override;
  void Update(bool running, double time) override;
  void EndAt(double time) override;
  bool SoundsWhileStopped() const override { return fStarted && !fSynced && !fFinished; }
  // Finishes a synced sequence that the next one takes over from at show time
  // `time`: its sound ends there to the sample, however the clock runs.
  void HandOver(double time);

  // Where position (ms of its sound) of one of its channels lies on the
  // player's time line.
  double TimeOfSound(const TVivChannel& channel, double position) const {
    return TimeLine(channel.StartAt + position - channel.StartPosition);
  }
  bool Synced() const { return fSynced; }
  bool Started() const { return fStarted; }
  double Start() const { return fStart; }
  double Offset() const { return fOffset; }
  const std::vector<TRef<TVivChannel>>& Channels() const { return fChannels; }

 protected:
  void Cleanup() override;

 private:
  // Requests, starts and ends channels for time a inside the play list.
  void Run(double a);
  // Time a lies past the end of the play list: the sequence is done, each of
  // its sounds ending on its own last sample.
  void FinishAtEnds(double a);
  // Before a synced sequence starts: its channels that start within the
  // start lead of show time x go to the device now, to start at their frame.
  void StartAhead(double x);
  // The device frame heard at time a of the play list; -1 when not known.
  int64_t FrameOf(double a);
  // Time a of the play list on the show's time line (synced) or the clock's.
  double TimeLine(double a) const;
  // A channel due at a: at once when its time has come, at its own frame when
  // that is within the start lead.
  void StartChannel(TVivChannel& channel, double a);
  void UpdateReady();

  const TPlayList& fList;
  std::vector<TRef<TVivChannel>> fChannels;
  size_t fNextEntry = 0;
  bool fStarted = false;
  const bool fSynced;
  double fStartClock = 0;
  const double fStart;
  const double fOffset;
};

class TPlayComment final : public TPlayItem {
 public:
  explicit TPlayComment(TVivMusicPlayer& player);

  void Request(const std::string& description, int32_t startPosition, double startAt, double end);
  void Finish(bool forced) override;
  void ChannelArrived(TVivChannel& channel) override;
  void Update(bool running, double time) override;
  void EndAt(double time) override;

  const TVivChannel* Channel() const { return fChannel.Get(); }

 protected:
  void Cleanup() override;

 private:
  TRef<TVivChannel> fChannel;
  const bool fStopWhenPaused = true;
};

}  // namespace viv
