/*
 * Implements the start queue and a channel's start, stop and release. Start puts a ready channel
 * on the queue for the next loop pass to play, and Stop either takes it off that queue before it
 * reached the device or fades out its sound. Cleanup fades out a sound still playing and drops the
 * sound channel.
 */
#include "audio/player/viv_channel.h"

#include <algorithm>
#include <chrono>

#include "audio/output/play_counter.h"
#include "base/log.h"

namespace viv {

void TChannelOperator::Add(TVivChannel* channel) { fChannels.emplace_back(channel); }

bool TChannelOperator::Remove(TVivChannel* channel) {
  auto it = std::find_if(fChannels.begin(), fChannels.end(),
                         [channel](const TRef<TVivChannel>& c) { return c.Get() == channel; });
  if (it == fChannels.end()) return false;
  fChannels.erase(it);
  return true;
}

// Leaves the queue empty; the caller now holds the references.
std::vector<TRef<TVivChannel>> TChannelOperator::Take() { return std::exchange(fChannels, {}); }

TVivChannel::TVivChannel(TChannelOperator& startQueue, int32_t owner, std::string description,
                         int32_t startPosition, double startAt, double end)
    : StartQueue(startQueue),
      Owner(owner),
      Description(std::move(description)),
      StartPosition(startPosition),
      StartAt(startAt),
      End(end) {}

void TVivChannel::Start() {
  if (!Ready || Playing) return;
  Playing = true;
  StartQueue.Add(this);
}

void TVivChannel::Stop(double at) {
  if (!Playing) return;
  Playing = false;
  // A later Start begins at once unless a new frame is set.
  StartFrame = -1;
  // A channel still queued never reached the device, so it is only taken off and Stopped stays
  // false.
  if (StartQueue.Remove(this)) return;
  double began = SystemMs();
  // The sound's position at owner time `at`; one not yet begun there is not heard.
  double position = at >= 0 ? StartPosition + std::max(at - StartAt, 0.0) : -1;
  // For example, with StartPosition 2000 and StartAt 5000, at 6500 gives position 3500 and at 4000
  // gives 2000; -1 ends it as soon as it can.
  if (AudioChannel) AudioChannel->StopAt(kFadeMs, position);
  LogLine("+++++++++++++++++++ Channel " + Description + " Stop Time " +
          std::to_string(SystemMs() - began));
  Stopped = true;
}

void TVivChannel::Cleanup() {
  double began = SystemMs();
  // Only a sound that Stop has not already faded out is stopped here.
  if (AudioChannel && Playing && !Stopped) AudioChannel->Stop(kFadeMs);
  // The sound channel's fade is heard out by the channel killer, not here.
  AudioChannel.Reset();
  LogLine("+++++++++++++++++++ Destroy Channel " + Description + " Time " +
          std::to_string(SystemMs() - began));
}

}  // namespace viv
