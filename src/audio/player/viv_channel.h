// The music player's record of one sound channel: asked of the loader, started
// and stopped by the player's loop, released on the loader's thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "audio/channels/channel_music.h"
#include "base/ref_object.h"

namespace viv {

class TVivChannel;

// Channels waiting to be started by the next loop pass.
class TChannelOperator {
 public:
  void Add(TVivChannel* channel);
  // True when it was still waiting.
  bool Remove(TVivChannel* channel);
  std::vector<TRef<TVivChannel>> Take();

 private:
  std::vector<TRef<TVivChannel>> fChannels;
};

class TVivChannel : public TRefObject {
 public:
  static constexpr int32_t kCancelled = -1;
  static constexpr int32_t kFadeMs = 10;

  TVivChannel(TChannelOperator& startQueue, int32_t owner, std::string description,
              int32_t startPosition, double startAt, double end);

  // Only when ready and not playing: joins the start queue.
  void Start();
  // Only when playing: leaves the start queue, or stops its sound with a fade,
  // ending where the owner's time line reaches `at` when that is given (>= 0).
  void Stop(double at = -1);
  void Cancel() { Owner.store(kCancelled); }

  TChannelOperator& StartQueue;
  // Player thread: the sound channel, none when it could not be made.
  TRef<TChannel> AudioChannel;
  // Loader thread, handed over to the player with the channel's return.
  TRef<TChannel> Loaded;
  double SoundEnd = 0;
  // The device frame its next start is heard at (-1: at once); the start takes it.
  int64_t StartFrame = -1;
  bool Stopped = false;
  std::atomic<int32_t> Owner;
  bool Ready = false;
  bool Playing = false;
  const std::string Description;
  const int32_t StartPosition;  // ms inside the description
  const double StartAt;         // on the owner's time line
  double End;                   // shortened to the sound's end when it arrives

 protected:
  void Cleanup() override;
};

// Carries one reference to a channel through an event queue.
class TChannelContainer : public TRefObject {
 public:
  explicit TChannelContainer(TRef<TVivChannel> channel) : Channel(std::move(channel)) {}
  TRef<TVivChannel> Channel;
};

// Event 12: a new time and/or limit (negative: keep). A new limit comes with
// its loop length (0: none).
class TTimeData : public TRefObject {
 public:
  TTimeData(double time, double limit, double loop = 0)
      : NewTime(time), NewLimit(limit), NewLoop(loop) {}
  const double NewTime;
  const double NewLimit;
  const double NewLoop;
};

}  // namespace viv
