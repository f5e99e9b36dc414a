#include "audio/channels/channel_killer.h"

#include <mutex>
#include <thread>

#include "audio/channels/music_channel.h"
#include "audio/output/play_counter.h"
#include "base/exceptions.h"

namespace viv {

namespace {
constexpr auto CheckPeriod = std::chrono::milliseconds(10);
// With nothing to free only a new instance (a message, which wakes the loop)
// brings work.
constexpr auto IdlePeriod = std::chrono::hours(1);
// At the end a fade that is still running gets this long to reach silence.
constexpr int FinalFadeChecks = 10;

std::mutex gKillerLock;
// Never destroyed by static destruction: stopping a thread and freeing sound
// buffers there would reach the log and the device after they are gone.
// Shutdown() ends it.
TChannelKiller* gKiller = nullptr;
// Instances handed over and not destroyed yet (whether the killer freed them or
// a closing queue dropped them).
std::atomic<size_t> gPending{0};
}  // namespace

TChannelKiller& TChannelKiller::Instance() {
  std::lock_guard lock(gKillerLock);
  if (!gKiller) {
    gKiller = MakeRef<TChannelKiller>().Detach();
    gKiller->Start();
  }
  return *gKiller;
}

void TChannelKiller::Shutdown() {
  TRef<TChannelKiller> killer;
  {
    std::lock_guard lock(gKillerLock);
    if (!gKiller) return;
    killer = TRef<TChannelKiller>::Adopt(gKiller);
    gKiller = nullptr;
  }
  // Behind every instance handed over before it, so those are freed too.
  killer->Events().Post(kQuitEvent);
  killer->StopAndWait();
}

size_t TChannelKiller::Pending() { return gPending.load(); }

void TChannelKiller::Add(TMusicChannel* instance) {
  gPending.fetch_add(1);
  Events().Post(kAddEvent, TRef<TRefObject>(instance));
}

void TChannelKiller::InstanceGone() { gPending.fetch_sub(1); }

void TChannelKiller::HandleMessage(int32_t code, TRefObject* data) {
  switch (code) {
    case kAddEvent:
      fInstances.push_back(TRef<TMusicChannel>(static_cast<TMusicChannel*>(data)));
      break;
    case kQuitEvent: Terminate(); break;
    default: VIV_FAIL("Unknown EventID");
  }
}

void TChannelKiller::FreeDue(double nowMs) {
  for (size_t i = 0; i < fInstances.size();) {
    if (nowMs < 0 || fInstances[i]->EndIsDue(nowMs)) {
      TRef<TMusicChannel> instance = std::move(fInstances[i]);
      fInstances.erase(fInstances.begin() + long(i));
      instance->LeaveOwner();
      // The last reference goes here, on this thread: the instance's buffer
      // thread is ended and its file closed.
      instance.Reset();
    } else {
      ++i;
    }
  }
}

void TChannelKiller::LoopBody() {
  Events().Process();
  FreeDue(SystemMs());
  Pause(fInstances.empty() ? IdlePeriod : CheckPeriod);
}

void TChannelKiller::OnStop() {
  // At program end a stop that was just asked for is still heard out (its fade
  // lasts 10 ms and begins 25 ms ahead); then instances still waiting are freed
  // rather than left playing into a device that goes away.
  for (int check = 0; check < FinalFadeChecks; ++check) {
    bool fading = false;
    for (auto& instance : fInstances) fading = fading || !instance->EndScheduled();
    if (!fading) break;
    std::this_thread::sleep_for(CheckPeriod);
  }
  FreeDue(-1);
}

}  // namespace viv
