#include "audio/channels/channel_killer.h"

#include <mutex>

#include "audio/channels/music_channel.h"
#include "audio/output/play_counter.h"
#include "base/exceptions.h"

namespace viv {

namespace {
constexpr auto CheckPeriod = std::chrono::milliseconds(10);
constexpr auto IdlePeriod = std::chrono::milliseconds(100);

std::mutex gKillerLock;
TRef<TChannelKiller> gKiller;

// Stops the killer when the program ends.
struct TKillerOwner {
  ~TKillerOwner() {
    std::lock_guard lock(gKillerLock);
    if (gKiller) {
      gKiller->Events().Post(TChannelKiller::kQuitEvent);
      gKiller.Reset();
    }
  }
} gKillerOwner;
}  // namespace

TChannelKiller& TChannelKiller::Instance() {
  std::lock_guard lock(gKillerLock);
  if (!gKiller) {
    gKiller = MakeRef<TChannelKiller>();
    gKiller->Start();
  }
  return *gKiller;
}

void TChannelKiller::Add(TMusicChannel* instance) {
  Events().Post(kAddEvent, TRef<TRefObject>(instance));
}

void TChannelKiller::HandleMessage(int32_t code, TRefObject* data) {
  switch (code) {
    case kAddEvent:
      fInstances.push_back(TRef<TMusicChannel>(static_cast<TMusicChannel*>(data)));
      break;
    case kQuitEvent:
      Terminate();
      break;
    default:
      VIV_FAIL("Unknown EventID");
  }
}

void TChannelKiller::LoopBody() {
  Events().Process();
  double now = SystemMs();
  for (size_t i = 0; i < fInstances.size();) {
    if (fInstances[i]->EndIsDue(now)) {
      TRef<TMusicChannel> instance = std::move(fInstances[i]);
      fInstances.erase(fInstances.begin() + long(i));
      instance->LeaveOwner();
      // The last reference goes here, on this thread: the instance's buffer
      // thread is ended and its file closed.
    } else {
      ++i;
    }
  }
  Pause(fInstances.empty() ? IdlePeriod : CheckPeriod);
}

void TChannelKiller::OnStop() {
  // At program end instances still waiting are freed now rather than left
  // playing into a device that goes away.
  for (auto& instance : fInstances) instance->LeaveOwner();
  fInstances.clear();
}

}  // namespace viv
